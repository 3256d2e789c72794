#include "link/connections/IOConnection.h"

IOConnection::IOConnection(intptr_t noHandle) : m_handle(noHandle) {}

IOConnection::~IOConnection() = default;

std::unique_ptr<IOConnectionSettings> IOConnection::CopySettings()
{
    rzMutexLocker lock(m_lock);
    return m_settingsClone ? m_settingsClone->Clone() : nullptr;
}

void IOConnection::SetError(int32_t code)
{
    m_lastError.store(code);
    m_error.store(true);
}

void IOConnection::StoreSettingsClone(const IOConnectionSettings* settings)
{
    std::unique_ptr<IOConnectionSettings> clone = settings ? settings->Clone() : nullptr;
    rzMutexLocker lock(m_lock);
    m_settingsClone = std::move(clone);
}

void IOConnection::ReleaseSettingsClone()
{
    rzMutexLocker lock(m_lock);
    m_settingsClone.reset();
}
