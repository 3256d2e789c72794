/*
 * Checks that the records behind the plotting stores describe themselves: each must report its
 * store name, its element name and its element size in bytes. Five stores live on the stack and
 * hand out their records, a sixth record is made on its own, and all six go to one shared check as
 * a table.
 */
#include "plotting/gl/GradientColorArray.h"
#include "plotting/gl/kglExperimentAnnotationGroup.h"
#include "plotting/gl/kglGradientColor.h"
#include "plotting/gl/kglGradientLine.h"
#include "plotting/gl/kglGradientSurface.h"
#include "plotting/gl/kglRenderableGroup.h"

#include "tests/support/StoreKinds.h"

#include <gtest/gtest.h>

TEST(GLStoreKinds, EveryKindCarriesItsNamesAndElementSize)
{
    kglExperimentAnnotationDataStore annotations;
    kglRenderableObjectDatastore renderables;
    kglGradientPointDataStore gradientPoints;
    kglGradientColorDataStore gradientColors;
    kglGradientQuadsPtrDataStore quads;
    DataStore_base* colorArray = DataStoreKinds::NewGradientColorArray();
    const size_t pointer = sizeof(void*);
    fscv::test::ExpectStoreKinds({
        {annotations.Record(), "kglExperimentAnnotationDataStore_base",
         "kglExperimentAnnotationPtr", pointer},
        {renderables.Record(), "kglRenderableObjectDatastore_base", "kglRenderableObjectPtr",
         pointer},
        {gradientPoints.Record(), "kglGradientPointDataStore_base", "kgl_gradient_point_t", 20},
        {gradientColors.Record(), "kglGradientColorDataStore_base", "kgl_gradient_color_t", 20},
        {quads.Record(), "kglGradientQuadsPtrDataStore_base", "kglGradientQuadsPtr", pointer},
        {colorArray, "GradientColorArray", "GradientColor", 8},
    });
    // No store object owns this record, so the test frees it, after the check that reads it.
    DataStoreOps::Free(colorArray);
}
