/*
 * Holds the settings of a stream and passes events to its listeners and callbacks. Each setter
 * changes its field under lock_, and those that announce the change go through NotifyOwn, which
 * refills the one shared event_ and hands it to Notify. Notify calls the receivers with lock_
 * still held, so the lock has to be recursive. Controllers attached to the stream are told when it
 * is destroyed.
 */
#include "core/DataStream.h"

#include "core/DataStreamController.h"

#include <algorithm>
#include <utility>

DataStream::DataStream(const wxString& name, const wxString& description, int32_t typeCodeA,
                       bool flag, int32_t typeCodeB, double rate, FrameRatePacer::Clock clock)
    : pacer_(std::move(clock))
{
    rzMutexLocker locker(lock_);
    event_.stamped = 1;
    event_.time = Now();
    event_.context = this;
    event_.source = this;

    SetName(name);
    description_ = description;
    typeCodeA_ = typeCodeA;
    flag_ = flag ? 1 : 0;
    event_.time = Now();
    // Still carries the type that SetName left in event_, now with the description, first type
    // code and flag set.
    Notify(&event_);
    SetRate(rate);
    typeCodeB_ = typeCodeB;
    NotifyOwn(DSE_CONFIGURED);
    // From here on Notify takes the time of unstamped events from the pacer.
    pacing_ = 1;
}

DataStream::~DataStream()
{
    {
        rzMutexLocker locker(lock_);
        // Sent before the lists are cleared, so the receivers still get this last event.
        NotifyOwn(DSE_DESTROYED);
        listeners_.Clear();
        callbacks_.Clear();
    }
    // Leave the controllers, so none of them hands out a dead stream.
    std::vector<DataStreamController*> controllers;
    {
        rzMutexLocker locker(lock_);
        // Swapped out under the lock, then called without it, so the stream's lock is not held
        // while a controller runs.
        controllers.swap(controllers_);
    }
    for (DataStreamController* controller : controllers)
        controller->ForgetStream(this);
}

rzHighTime DataStream::Now() const
{
    return pacer_.Now();
}

void DataStream::NotifyOwn(int32_t type)
{
    rzMutexLocker locker(lock_);
    // Marked as stamped so that Notify keeps this time and doesn't tick the pacer. The event is
    // reused for the next notification, so a receiver that needs it later must copy it.
    event_.stamped = 1;
    event_.time = Now();
    event_.data = nullptr;
    event_.context = this;
    event_.source = this;
    event_.type = type;
    Notify(&event_);
}

void DataStream::SetName(const wxString& name)
{
    rzMutexLocker locker(lock_);
    name_ = name;
    NotifyOwn(DSE_NAME_CHANGED);
}

wxString DataStream::GetName() const
{
    rzMutexLocker locker(lock_);
    return name_;
}

// Sends no event, unlike SetName.
void DataStream::SetDescription(const wxString& description)
{
    rzMutexLocker locker(lock_);
    description_ = description;
}

wxString DataStream::GetDescription() const
{
    rzMutexLocker locker(lock_);
    return description_;
}

// Takes no lock; SetRate calls it with lock_ held.
void DataStream::ApplyRate(double rate)
{
    pacer_.SetRate(rate);
    rate_ = rate;
}

void DataStream::SetRate(double rate)
{
    rzMutexLocker locker(lock_);
    ApplyRate(rate);
    NotifyOwn(DSE_RATE_CHANGED);
}

double DataStream::GetRate() const
{
    rzMutexLocker locker(lock_);
    return rate_;
}

int32_t DataStream::GetTypeCodeA() const
{
    rzMutexLocker locker(lock_);
    return typeCodeA_;
}

int32_t DataStream::GetTypeCodeB() const
{
    rzMutexLocker locker(lock_);
    return typeCodeB_;
}

uint8_t DataStream::GetFlag() const
{
    rzMutexLocker locker(lock_);
    return flag_;
}

void DataStream::CopySettings(const DataStream& other)
{
    if (&other == this)
        return;
    // Read the other stream under its own lock only: holding both locks at
    // once could deadlock against a copy in the other direction.
    wxString name, description;
    int32_t typeCodeA, typeCodeB;
    uint8_t flag;
    double rate;
    {
        rzMutexLocker locker(other.lock_);
        name = other.name_;
        description = other.description_;
        typeCodeA = other.typeCodeA_;
        typeCodeB = other.typeCodeB_;
        flag = other.flag_;
        rate = other.rate_;
    }

    rzMutexLocker locker(lock_);
    event_.stamped = 1;
    event_.time = Now();
    event_.data = nullptr;
    event_.context = this;
    // Receivers get a name event first, the same type again once description, first code and flag
    // are in, then the rate event. The second code is set last, so only DSE_CONFIGURED comes with
    // everything copied.
    SetName(name);
    description_ = description;
    typeCodeA_ = typeCodeA;
    flag_ = flag;
    event_.time = Now();
    Notify(&event_);
    SetRate(rate);
    typeCodeB_ = typeCodeB;
    NotifyOwn(DSE_CONFIGURED);
}

void DataStream::AddListener(DataStreamListener* listener)
{
    if (listener == nullptr)
        return;
    rzMutexLocker locker(lock_);
    // Duplicates are not filtered: a listener added twice is called twice per event and has to be
    // removed twice.
    listeners_.Append(listener);
}

bool DataStream::RemoveListener(DataStreamListener* listener)
{
    rzMutexLocker locker(lock_);
    const int32_t index = listeners_.Find(listener);
    if (index < 0)
        return false;
    listeners_.RemoveAt(static_cast<uint32_t>(index));
    return true;
}

uint32_t DataStream::GetListenerCount() const
{
    rzMutexLocker locker(lock_);
    return listeners_.GetCount();
}

// A null function is stored as well; Notify steps over it.
void DataStream::AddCallback(DataStreamCallbackFunction function, void* userData)
{
    rzMutexLocker locker(lock_);
    callbacks_.Append(DataStreamCallbackData{function, userData});
}

// Compares addresses without touching the listener, so it can be asked about a deleted one. It
// takes no lock; Notify holds it.
bool DataStream::IsRegistered(DataStreamListener* listener) const
{
    return const_cast<DataStreamListenerDataStore&>(listeners_).Find(listener) >= 0;
}

void DataStream::Notify(DataStreamEvent* event)
{
    if (event == nullptr)
        return;
    rzMutexLocker locker(lock_);
    // Only events that arrive unstamped advance the pacer, and only once construction is done.
    // Others keep the time they came with.
    if (pacing_ && event->stamped == 0)
        event->time = pacer_.Tick();

    // A snapshot: listeners may add or remove listeners while they are called.
    const uint32_t count = listeners_.GetCount();
    if (count > 0) {
        std::vector<DataStreamListener*> snapshot(count);
        for (uint32_t i = 0; i < count; ++i)
            snapshot[i] = listeners_.Get(i);
        for (uint32_t i = 0; i < count; ++i) {
            // Skip one that an earlier listener removed (and may have deleted).
            if (!IsRegistered(snapshot[i]))
                continue;
            snapshot[i]->OnDataStreamEvent(event);
        }
    }

    const uint32_t callbackCount = callbacks_.GetCount();
    if (callbackCount > 0) {
        // Copied too, so a callback may add another, which is first called for the next event.
        std::vector<DataStreamCallbackData> callbacks(callbackCount);
        for (uint32_t i = 0; i < callbackCount; ++i)
            callbacks[i] = callbacks_.Get(i);
        for (const DataStreamCallbackData& callback : callbacks) {
            if (callback.function != nullptr)
                callback.function(event, callback.userData);
        }
    }
}

bool DataStream::IsPacing() const
{
    rzMutexLocker locker(lock_);
    return pacing_ != 0;
}

void DataStream::AttachController(DataStreamController* controller)
{
    rzMutexLocker locker(lock_);
    // Attaching twice keeps one entry, so the destructor calls ForgetStream once per controller.
    if (std::find(controllers_.begin(), controllers_.end(), controller) == controllers_.end())
        controllers_.push_back(controller);
}

void DataStream::DetachController(DataStreamController* controller)
{
    rzMutexLocker locker(lock_);
    // Does nothing for a controller that is not in the list, as is the case once the destructor
    // has emptied it.
    controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), controller),
                       controllers_.end());
}
