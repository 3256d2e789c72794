#pragma once
// DataStreamController: keeps a device's data streams by name and subscribes
// listeners to one stream, or under the name "ALL" to every stream it holds at
// that moment (streams added later do not reach such a listener).
//
// The controller does not own its streams; their owners delete them. A stream
// that is destroyed leaves every controller holding it, and a controller that
// is destroyed first is forgotten by its streams.
//
// The notebook panel of a controller's streams is made in the widget layer,
// by widgets/DataStreamControllerPanel.h.
//
// Thread safety: AddStream, RemoveStream and destruction belong to the owner
// and must not run concurrently with the other operations (the device adds its
// streams while it is built). AddListener and RemoveListener may run on any
// thread, concurrently with notifications: each stream's lock is taken in
// turn, never two at once by the controller itself.

#include "core/CharTrie.h"

#include <cstdint>
#include <vector>

#include <wx/string.h>

class DataStream;
class DataStreamListener;

class DataStreamController
{
public:
    // The listener name that subscribes to every stream (exact, case-sensitive).
    static const char* const kAllStreams;

    DataStreamController() = default;
    virtual ~DataStreamController();
    DataStreamController(const DataStreamController&) = delete;
    DataStreamController& operator=(const DataStreamController&) = delete;

    // Registers the stream under its current name and appends it to the list.
    // A stream already registered under that name is removed (not deleted) and
    // returned; otherwise null. A null stream does nothing.
    DataStream* AddStream(DataStream* stream);
    // Unregisters the stream registered under the name; the stream is not deleted.
    void RemoveStream(const wxString& name);

    // "ALL": appends the listener to every stream, in list order; otherwise to
    // the stream registered under the name. An unknown name does nothing.
    void AddListener(DataStreamListener* listener, const wxString& name);
    // Removes the listener's first registration from every stream.
    void RemoveListener(DataStreamListener* listener);

    uint32_t GetStreamCount() const { return static_cast<uint32_t>(streams_.size()); }
    // The stream at a position (order of addition), or null.
    DataStream* GetStream(uint32_t index) const;
    // The stream registered under the exact name, or null.
    DataStream* FindStream(const wxString& name) const;

private:
    friend class DataStream;
    // Called by a stream that is being destroyed.
    void ForgetStream(DataStream* stream);

    std::vector<DataStream*> streams_;
    CharTrieMap names_;
};
