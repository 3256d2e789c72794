#pragma once
// DataStream: a named data channel with a typed header. A producer fills a
// DataStreamEvent and calls Notify; every registered listener, then every
// callback, receives it synchronously on the producer's thread, in
// registration order, under the stream's lock.
//
// Unstamped events (stamped == 0) get their time from the stream's
// FrameRatePacer, so a periodic producer's records carry evenly spaced times.
//
// Thread safety: every operation may be called from any thread. The stream's
// recursive rzMutex serialises notifications with listener changes, renaming,
// rate changes and destruction. Delivery works on a snapshot of the listeners
// taken when it starts: a listener added during a delivery first hears the
// next event; one removed during a delivery (by itself, by another listener
// or by another thread, which then waits for the delivery to end) is not
// called again. See DataStreamListener.h for what a listener may do.
//
// The header is changed by the stream's owner only; a reader on another thread
// (the header grid) takes GetLock() around its access.
//
// Life: a stream notifies DSE_DESTROYED from its destructor, then drops its
// listeners and leaves every DataStreamController that holds it.
//
// The stream's settings panel (a grid of its header) is made in the widget
// layer, by widgets/DataStreamPanelGenerator.h; this class stays free of windows.

#include "core/CoreParameters.h"
#include "core/DataStreamEvent.h"
#include "core/DataStreamListener.h"
#include "core/DataStores.h"
#include "core/FrameRatePacer.h"
#include "core/rzMutex.h"

#include <cstdint>
#include <vector>

#include <wx/string.h>

class DataStreamController;

// A callback of a data stream: the function receives the event and the user pointer.
using DataStreamCallbackFunction = void (*)(DataStreamEvent* event, void* userData);
struct DataStreamCallbackData
{
    DataStreamCallbackFunction function;
    void* userData;
};

FSCV_DECLARE_STORE(DataStreamListenerDataStore, DataStreamListener*,
                   "DataStreamListenerDataStore_base", "DataStreamListenerPointer")
FSCV_DECLARE_STORE(DataStreamCallbackArray, DataStreamCallbackData, "DataStreamCallbackDataStore",
                   "DataStreamCallbackData")

class DataStream
{
public:
    // Sets up the stream and, in this order, its name, description, type code
    // A, flag, rate and type code B, notifying name, rate and configured events
    // (nobody listens yet); pacing is on from the end of construction. A clock
    // (tests) replaces rzHighTime::Now for the stream's times and its pacer.
    DataStream(const wxString& name, const wxString& description, int32_t typeCodeA, bool flag,
               int32_t typeCodeB, double rate, FrameRatePacer::Clock clock = {});
    virtual ~DataStream();
    DataStream(const DataStream&) = delete;
    DataStream& operator=(const DataStream&) = delete;

    void SetName(const wxString& name);
    wxString GetName() const;
    void SetDescription(const wxString& description);
    wxString GetDescription() const;
    // Gives the pacer the rate, stores it and notifies DSE_RATE_CHANGED. A rate
    // the pacer cannot use (not positive, not finite) is stored but leaves the
    // pacer's interval as it was.
    void SetRate(double rate);
    double GetRate() const;
    int32_t GetTypeCodeA() const;
    int32_t GetTypeCodeB() const;
    uint8_t GetFlag() const;

    // Takes over the other stream's name, description, type codes, flag and
    // rate, notifying as the constructor does.
    void CopySettings(const DataStream& other);

    // Appends the listener (a listener added twice is called twice); null is ignored.
    void AddListener(DataStreamListener* listener);
    // Removes the first registration of the listener; false when it had none.
    bool RemoveListener(DataStreamListener* listener);
    uint32_t GetListenerCount() const;
    // Callbacks run after the listeners; one without a function is skipped.
    void AddCallback(DataStreamCallbackFunction function, void* userData);

    // Stamps the event when asked (see above) and delivers it.
    void Notify(DataStreamEvent* event);

    // False while the constructor runs; true afterwards.
    bool IsPacing() const;
    CoreParameters& GetHeader() { return header_; }
    const CoreParameters& GetHeader() const { return header_; }
    rzMutex& GetLock() const { return lock_; }

private:
    friend class DataStreamController;

    rzHighTime Now() const;
    // Notifies the stream's own event with the current time and the given type.
    void NotifyOwn(int32_t type);
    void ApplyRate(double rate);
    bool IsRegistered(DataStreamListener* listener) const;
    void AttachController(DataStreamController* controller);
    void DetachController(DataStreamController* controller);

    CoreParameters header_;
    wxString name_;
    wxString description_;
    uint8_t flag_ = 0;
    double rate_ = 0.0;
    int32_t typeCodeB_ = 0;
    DataStreamListenerDataStore listeners_;
    DataStreamEvent event_;
    DataStreamCallbackArray callbacks_;
    int32_t typeCodeA_ = 0;
    mutable rzMutex lock_;
    int32_t pacing_ = 0;
    FrameRatePacer pacer_;
    std::vector<DataStreamController*> controllers_; // controllers holding the stream
};
