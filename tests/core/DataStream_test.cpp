/*
 * Exercises event delivery from a stream to its listeners and callbacks, the time stamps it gives,
 * and a controller that looks streams up by name and subscribes listeners to them. Typically a
 * test builds a stream with MakeStream, attaches RecordingListeners, sends events with Notify and
 * compares what the listeners stored. A listener still attached when its stream dies receives
 * DSE_DESTROYED, so listeners are declared before the streams and outlive them. Later tests change
 * the subscriptions during a delivery, first from inside a listener and finally from a second
 * thread.
 */
#include "core/DataStream.h"
#include "core/DataStreamController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Millisecond clock that only moves when told.
struct ManualClock
{
    int64_t ms = 1'700'000'000'000;
    // Whole seconds and the remainder go in separately: 237 ms after the start value this gives
    // 1700000000 s and 0.237 s. Dividing by 1000.0 keeps the fraction, which an integer division
    // would drop.
    rzHighTime Now() const { return rzHighTime(ms / 1000, (ms % 1000) / 1000.0); }
};

// Remembers every event it receives (type, index, time, stamped, source).
class RecordingListener : public DataStreamListener
{
public:
    struct Seen
    {
        int32_t type;
        int32_t index;
        rzHighTime time;
        int32_t stamped;
        void* source;
        void* context;
    };
    void OnDataStreamEvent(DataStreamEvent* event) override
    {
        // Copies the fields instead of keeping the pointer, because tests send one event object
        // several times and change it in between.
        seen.push_back({event->type, event->index, event->time, event->stamped, event->source,
                        event->context});
        // The hook runs after the event is recorded, so a listener that unsubscribes itself in the
        // hook still counts the event that made it do so.
        if (onEvent)
            onEvent(event);
    }
    std::vector<int32_t> Types() const
    {
        std::vector<int32_t> types;
        for (const Seen& s : seen)
            types.push_back(s.type);
        return types;
    }
    std::vector<Seen> seen;
    std::function<void(DataStreamEvent*)> onEvent;
};

// Without a clock the stream receives an empty clock function. With one, the lambda holds only the
// bare pointer, so the clock must outlive the stream.
std::unique_ptr<DataStream> MakeStream(const char* name, ManualClock* clock = nullptr)
{
    FrameRatePacer::Clock source;
    if (clock != nullptr)
        source = [clock] { return clock->Now(); };
    return std::make_unique<DataStream>(name, "unknown", 0, true, 0, 1.0, source);
}

// Fields other than type and index keep their defaults. The stamping test relies on `stamped`
// being 0 among them.
DataStreamEvent DataEvent(int32_t index)
{
    DataStreamEvent event;
    event.type = DSE_DATA;
    event.index = index;
    return event;
}

} // namespace

TEST(DataStream, ConstructionStoresTheSettingsAndTurnsPacingOn)
{
    // The flag sits between the two type codes in the argument list: 10 is code A, true reads back
    // as flag 1, and the following 0 is code B.
    DataStream stream("Voltamagrams", "nA", 10, true, 0, 1.0);
    EXPECT_EQ("Voltamagrams", stream.GetName());
    EXPECT_EQ("nA", stream.GetDescription());
    EXPECT_EQ(10, stream.GetTypeCodeA());
    EXPECT_EQ(0, stream.GetTypeCodeB());
    EXPECT_EQ(1, stream.GetFlag());
    EXPECT_DOUBLE_EQ(1.0, stream.GetRate());
    EXPECT_TRUE(stream.IsPacing());
    EXPECT_EQ(0u, stream.GetListenerCount());
}

TEST(DataStream, OwnEventsAnnounceNameRateAndConfiguration)
{
    RecordingListener listener; // outlives the stream: it hears its end
    auto stream = MakeStream("stream");
    stream->AddListener(&listener);

    stream->SetName("Voltamagrams");
    stream->SetRate(10.0);
    EXPECT_EQ((std::vector<int32_t>{DSE_NAME_CHANGED, DSE_RATE_CHANGED}), listener.Types());
    // Events the stream sends about itself arrive already stamped, with the stream as both source
    // and context.
    for (const auto& seen : listener.seen) {
        EXPECT_EQ(1, seen.stamped);
        EXPECT_EQ(stream.get(), seen.source);
        EXPECT_EQ(stream.get(), seen.context);
    }

    // Each setting here differs from what `stream` holds at this point, so one that was not copied
    // would show in the checks below.
    DataStream other("other", "mV", 3, false, 4, 25.0);
    listener.seen.clear();
    stream->CopySettings(other);
    // The order is part of the check: DSE_NAME_CHANGED comes twice in one copy, and DSE_CONFIGURED
    // closes the sequence. Listeners must cope with the repeated name event.
    EXPECT_EQ((std::vector<int32_t>{DSE_NAME_CHANGED, DSE_NAME_CHANGED, DSE_RATE_CHANGED,
                                    DSE_CONFIGURED}),
              listener.Types());
    EXPECT_EQ("other", stream->GetName());
    EXPECT_EQ("mV", stream->GetDescription());
    EXPECT_EQ(3, stream->GetTypeCodeA());
    EXPECT_EQ(4, stream->GetTypeCodeB());
    EXPECT_EQ(0, stream->GetFlag());
    EXPECT_DOUBLE_EQ(25.0, stream->GetRate());
}

TEST(DataStream, UnstampedEventsTakeThePacersTimeAndStampedOnesKeepTheirs)
{
    ManualClock clock;
    RecordingListener listener;
    auto stream = MakeStream("stream", &clock);
    // Set before the listener is added, otherwise DSE_RATE_CHANGED would take the first place in
    // `seen` and shift the indices below. The rate of 10 makes stamps 0.1 s apart.
    stream->SetRate(10.0);
    stream->AddListener(&listener);

    DataStreamEvent event = DataEvent(1);
    clock.ms += 100;
    stream->Notify(&event);
    clock.ms += 137; // irregular arrival
    stream->Notify(&event);
    ASSERT_EQ(2u, listener.seen.size());
    // The stream supplies the time but leaves the mark at 0. The same object can therefore be sent
    // again and receives a new time instead of keeping the old one.
    EXPECT_EQ(0, listener.seen[1].stamped);
    // The arrivals are 137 ms apart but the stamps only 100 ms: the second stamp follows the
    // schedule and lies 37 ms behind the clock.
    EXPECT_NEAR(0.1, (listener.seen[1].time - listener.seen[0].time).ToSeconds(), 1e-9);

    DataStreamEvent stamped = DataEvent(2);
    stamped.stamped = 1;
    stamped.time = rzHighTime(1234, 0.5);
    stream->Notify(&stamped);
    EXPECT_EQ(rzHighTime(1234, 0.5), listener.seen[2].time);
}

TEST(DataStream, ListenerAddedTwiceHearsTwiceAndOneRemovalLeavesOne)
{
    RecordingListener listener;
    DataStreamController controller;
    auto stream = MakeStream("stream");
    controller.AddStream(stream.get());
    stream->AddListener(&listener);
    stream->AddListener(&listener);
    stream->AddListener(nullptr); // ignored

    DataStreamEvent event = DataEvent(7);
    stream->Notify(&event);
    EXPECT_EQ(2u, listener.seen.size());
    // Takes away one of the two entries, so the next event adds one call to the two already
    // counted, which makes three.
    controller.RemoveListener(&listener);
    stream->Notify(&event);
    EXPECT_EQ(3u, listener.seen.size());
    EXPECT_EQ(1u, stream->GetListenerCount());
}

TEST(DataStream, CallbacksRunAfterListenersAndEmptyEntriesAreSkipped)
{
    std::vector<std::string> order;
    RecordingListener listener;
    auto stream = MakeStream("stream");
    listener.onEvent = [&](DataStreamEvent*) { order.push_back("listener"); };
    stream->AddListener(&listener);
    stream->AddCallback(nullptr, nullptr);
    // The lambda captures nothing and reaches the vector through the user pointer. Being
    // registered behind the null callback, it also shows that delivery continues past that entry.
    stream->AddCallback(
        [](DataStreamEvent* event, void* user) {
            static_cast<std::vector<std::string>*>(user)->push_back("callback "
                                                                    + std::to_string(event->index));
        },
        &order);

    // Output is captured so that a message printed during delivery, for instance about the null
    // callback, fails the test.
    testing::internal::CaptureStdout();
    DataStreamEvent event = DataEvent(4);
    stream->Notify(&event);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ((std::vector<std::string>{"listener", "callback 4"}), order);
}

TEST(DataStreamDelivery, ListenersRemovedOrAddedDuringDeliveryAreHandledSafely)
{
    RecordingListener first, self, last;
    // Allocated by hand because another listener deletes it in the middle of a delivery.
    auto* doomed = new RecordingListener;
    RecordingListener late;
    std::unique_ptr<DataStream> stream = MakeStream("stream");

    // first removes and deletes `doomed`, which must then not be called;
    // `self` removes itself; `last` must still hear the event; `late` is added
    // during the delivery and hears only the next event.
    first.onEvent = [&](DataStreamEvent* event) {
        // Limits the changes to the first event. Without this check the second event would add
        // `late` once more.
        if (event->index != 1)
            return;
        // Removal has to come before the delete, since the stream holds only a pointer and does
        // not own its listeners.
        stream->RemoveListener(doomed);
        delete doomed;
        doomed = nullptr;
        stream->AddListener(&late);
    };
    self.onEvent = [&](DataStreamEvent*) { stream->RemoveListener(&self); };
    stream->AddListener(&first);
    stream->AddListener(doomed);
    stream->AddListener(&self);
    stream->AddListener(&last);

    DataStreamEvent event = DataEvent(1);
    stream->Notify(&event);
    event.index = 2;
    stream->Notify(&event);

    // Event 1 reaches `first`, `self` and `last`; event 2 reaches `first`, `last` and `late`. That
    // gives the counts 2, 1, 2 and 1.
    EXPECT_EQ(2u, first.seen.size());
    EXPECT_EQ(1u, self.seen.size());
    EXPECT_EQ(2u, last.seen.size());
    ASSERT_EQ(1u, late.seen.size());
    EXPECT_EQ(2, late.seen[0].index);
}

TEST(DataStreamDelivery, DestroyedStreamTellsItsListenersOnceAndLeavesItsController)
{
    RecordingListener listener;
    DataStreamController controller;
    auto stream = MakeStream("one");
    auto survivor = MakeStream("two");
    controller.AddStream(stream.get());
    controller.AddStream(survivor.get());

    // A listener that unsubscribes through the controller when a stream goes:
    // it re-enters the dying stream's lock and must not deadlock.
    listener.onEvent = [&](DataStreamEvent* event) {
        if (event->type == DSE_DESTROYED)
            controller.RemoveListener(&listener);
    };
    controller.AddListener(&listener, DataStreamController::kAllStreams);

    // Kept only to compare addresses; after the reset it must not be dereferenced.
    DataStream* dying = stream.get();
    stream.reset();
    ASSERT_EQ(1u, listener.seen.size());
    EXPECT_EQ(DSE_DESTROYED, listener.seen[0].type);
    EXPECT_EQ(dying, listener.seen[0].source);

    EXPECT_EQ(1u, controller.GetStreamCount());
    EXPECT_EQ(survivor.get(), controller.GetStream(0));
    EXPECT_EQ(nullptr, controller.FindStream("one"));
    controller.AddListener(&listener, DataStreamController::kAllStreams); // touches only "two"
    // A count of one shows two things: unsubscribing during the destruction also took the listener
    // off "two", and the new call added it once.
    EXPECT_EQ(1u, survivor->GetListenerCount());
}

TEST(DataStreamController, AllListenerReachesTheStreamsHeldAtThatMoment)
{
    RecordingListener everything, onlyB, nobody;
    DataStreamController controller;
    auto a = MakeStream("a");
    auto b = MakeStream("b");
    auto later = MakeStream("later");
    controller.AddStream(a.get());
    controller.AddStream(b.get());

    controller.AddListener(&everything, "ALL");
    controller.AddListener(&onlyB, "b");
    controller.AddListener(&nobody, "all"); // case-sensitive: no such stream
    controller.AddListener(&nobody, "missing");
    // Joins after the "ALL" subscription, which covers only the streams held when it was made, so
    // `everything` does not hear this one.
    controller.AddStream(later.get());

    DataStreamEvent event = DataEvent(0);
    // One event per stream, so each listener's count equals the number of streams it was
    // subscribed to.
    for (DataStream* stream : {a.get(), b.get(), later.get()})
        stream->Notify(&event);
    EXPECT_EQ(2u, everything.seen.size());
    EXPECT_EQ(1u, onlyB.seen.size());
    EXPECT_EQ(0u, nobody.seen.size());
}

TEST(DataStreamController, AddingASecondStreamOfOneNameReplacesTheFirst)
{
    DataStreamController controller;
    auto older = MakeStream("Voltamagrams");
    auto newer = MakeStream("Voltamagrams");
    EXPECT_EQ(nullptr, controller.AddStream(older.get()));
    EXPECT_EQ(nullptr,
              controller.AddStream(older.get())); // the same stream again: nothing replaced
    // The return value is the stream that was pushed out, and null when none was. The controller
    // does not own streams: `older` stays alive and still belongs to the test.
    EXPECT_EQ(older.get(), controller.AddStream(newer.get()));
    ASSERT_EQ(1u, controller.GetStreamCount());
    EXPECT_EQ(newer.get(), controller.GetStream(0));
    EXPECT_EQ(newer.get(), controller.FindStream("Voltamagrams"));
    EXPECT_EQ(nullptr, controller.AddStream(nullptr));

    controller.RemoveStream("nothing by that name");
    controller.RemoveStream("Voltamagrams");
    EXPECT_EQ(0u, controller.GetStreamCount());
    EXPECT_EQ(nullptr, controller.FindStream("Voltamagrams"));
    older.reset(); // no longer held: destroying it touches no controller
}

// A dying stream takes itself out of its controller, so a controller that goes first has to cut
// that link. There is no expectation to check; a link left behind would show as an access to a
// dead object.
TEST(DataStreamController, ControllerDestroyedBeforeItsStreams)
{
    auto stream = MakeStream("s");
    {
        DataStreamController controller;
        controller.AddStream(stream.get());
    }
    stream.reset(); // must not reach the destroyed controller
}

// Notifications on a producer thread while another thread adds and removes
// listeners: nothing is lost for a listener registered throughout, nothing is
// delivered to one after its removal returned, and nothing deadlocks.
TEST(DataStreamThreads, SubscriptionChangesDuringProducerNotifications)
{
    // The counters are atomic because the producer thread writes them while the main thread reads
    // them.
    struct CountingListener : DataStreamListener
    {
        std::atomic<int> calls{0};
        std::atomic<bool> removed{false};
        std::atomic<int> callsAfterRemoval{0};
        void OnDataStreamEvent(DataStreamEvent*) override
        {
            ++calls;
            if (removed.load())
                ++callsAfterRemoval;
        }
    };
    CountingListener steady;
    DataStreamController controller;
    auto stream = MakeStream("Voltamagrams");
    controller.AddStream(stream.get());
    controller.AddListener(&steady, "ALL");

    constexpr int kEvents = 20000;
    std::atomic<bool> producing{true};
    std::thread producer([&] {
        DataStreamEvent event = DataEvent(0);
        for (int i = 0; i < kEvents; ++i) {
            event.index = i & 0xFF;
            stream->Notify(&event);
        }
        producing = false;
    });

    int rounds = 0;
    // Runs while events are being produced, but at least ten rounds, so the checks are made even
    // if the producer finishes early.
    while (producing.load() || rounds < 10) {
        // A new listener on the stack each round: it dies at the end of the round, so
        // RemoveListener may return only once no delivery can still call it.
        CountingListener transient;
        controller.AddListener(&transient, "Voltamagrams");
        std::this_thread::yield();
        controller.RemoveListener(&transient);
        // Set only after RemoveListener has returned. A call that sees the flag therefore came too
        // late and is counted; the yield that follows gives the producer a chance to make one.
        transient.removed = true;
        std::this_thread::yield();
        EXPECT_EQ(0, transient.callsAfterRemoval.load());
        ++rounds;
    }
    // The join comes first, so that the total is final when it is compared and the stream is no
    // longer in use when it is destroyed.
    producer.join();
    EXPECT_EQ(kEvents, steady.calls.load());
    EXPECT_EQ(1u, stream->GetListenerCount());
}
