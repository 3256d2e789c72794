/*
 * Checks that the submenu store reports its own name, its element name and pointer-sized elements.
 */
#include "widgets/kwxMenu.h"

#include "tests/support/StoreKinds.h"

#include <gtest/gtest.h>

TEST(kwxMenuStore, SubMenuStoreCarriesItsNamesAndElementSize)
{
    kwxSubMenuInfoDataStore subMenus;
    fscv::test::ExpectStoreKinds({
        {subMenus.Record(), "kwxSubMenuInfoDataStore_base", "kwxSubMenuInfoPtr", sizeof(void*)},
    });
}
