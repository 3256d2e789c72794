/*
 * Keeps two records of each registered stream: a list that gives the order, and a map from UTF-8
 * name to stream that lookups use. AddStream and RemoveStream change both, and tell the stream so
 * that it holds a pointer back. The two sides break the link from either end: the destructor here
 * detaches from the streams, and a dying stream calls ForgetStream.
 */
#include "core/DataStreamController.h"

#include "core/DataStream.h"

#include <algorithm>
#include <string>

const char* const DataStreamController::kAllStreams = "ALL";

namespace {

std::string KeyOf(const wxString& name)
{
    return std::string(name.utf8_str().data());
}

} // namespace

DataStreamController::~DataStreamController()
{
    // A stream that outlives the controller would otherwise call ForgetStream on freed memory.
    for (DataStream* stream : streams_)
        stream->DetachController(this);
}

DataStream* DataStreamController::AddStream(DataStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    const wxString name = stream->GetName();
    DataStream* previous = FindStream(name);
    if (previous == stream)
        return nullptr; // already registered under this name: nothing replaced
    // The old stream must go before the insert below, while its name still leads to it; afterwards
    // RemoveStream would find the new one.
    if (previous != nullptr)
        RemoveStream(name);
    names_.Insert(KeyOf(name).c_str(), stream);
    streams_.push_back(stream);
    stream->AttachController(this);
    return previous;
}

void DataStreamController::RemoveStream(const wxString& name)
{
    DataStream* stream = FindStream(name);
    if (stream == nullptr)
        return;
    names_.Insert(KeyOf(name).c_str(), nullptr);
    const auto entry = std::find(streams_.begin(), streams_.end(), stream);
    if (entry != streams_.end())
        streams_.erase(entry);
    // A stream added again after a rename has two list entries and two names. It stays attached
    // until the last entry goes.
    if (std::find(streams_.begin(), streams_.end(), stream) == streams_.end())
        stream->DetachController(this);
}

void DataStreamController::ForgetStream(DataStream* stream)
{
    streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
    // Drop every name that still maps to it.
    std::vector<std::string> keys;
    // Keys are gathered first, so the map is not changed during its own walk.
    CharTrie::ForEachKey(names_.Root(), [&](const std::string& key, void* value) {
        if (value == stream)
            keys.push_back(key);
    });
    for (const std::string& key : keys)
        names_.Insert(key.c_str(), nullptr);
}

void DataStreamController::AddListener(DataStreamListener* listener, const wxString& name)
{
    if (listener == nullptr)
        return;
    if (name == kAllStreams) {
        for (DataStream* stream : streams_)
            stream->AddListener(listener);
        return;
    }
    if (DataStream* stream = FindStream(name))
        stream->AddListener(listener);
}

void DataStreamController::RemoveListener(DataStreamListener* listener)
{
    for (DataStream* stream : streams_)
        stream->RemoveListener(listener);
}

DataStream* DataStreamController::GetStream(uint32_t index) const
{
    return index < streams_.size() ? streams_[index] : nullptr;
}

DataStream* DataStreamController::FindStream(const wxString& name) const
{
    return static_cast<DataStream*>(names_.Find(KeyOf(name).c_str()));
}
