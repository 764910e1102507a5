/*
 * Turns each callback into a line of text in events, in the order of arrival, so that a test can
 * compare the whole course of a call. Failures of the session, publisher and subscribers also go
 * into one shared error list. Stream callbacks keep a map of live streams in step, which name
 * lookups read.
 */
#include "tests/support/video/video_event_recorder.h"

#include "platform/video/video_stream.h"
#include "platform/video/video_subscriber.h"

namespace tandivo::test {

using namespace platform::video;

void VideoEventRecorder::sessionDidConnect(VideoSession&) { events.push_back("connected"); }

void VideoEventRecorder::sessionDidDisconnect(VideoSession&) { events.push_back("disconnected"); }

void VideoEventRecorder::sessionDidFail(VideoSession&, const platform::Error& error) {
    events.push_back("failed: " + error.description);
    errors.push_back(error);
}

void VideoEventRecorder::streamCreated(VideoSession&, const std::shared_ptr<VideoStream>& stream) {
    events.push_back("stream created " + stream->streamId() + " " + stream->name());
    // Keyed by id, so a second announcement of the same id replaces the stream instead of adding
    // one.
    streams[stream->streamId()] = stream;
}

void VideoEventRecorder::streamDestroyed(VideoSession&, const std::shared_ptr<VideoStream>& stream) {
    events.push_back("stream destroyed " + stream->streamId() + " " + stream->name());
    streams.erase(stream->streamId());
}

void VideoEventRecorder::publisherDidFail(VideoPublisher&, const platform::Error& error) {
    events.push_back("publisher failed: " + error.description);
    errors.push_back(error);
}

void VideoEventRecorder::subscriberDidConnect(VideoSubscriber& subscriber) {
    events.push_back("subscriber connected " + subscriber.stream()->streamId());
}

void VideoEventRecorder::subscriberDidFail(VideoSubscriber& subscriber, const platform::Error& error) {
    // The stream id stands before the colon: stream s1 failing with "lost" gives "subscriber
    // failed s1: lost".
    events.push_back("subscriber failed " + subscriber.stream()->streamId() + ": " + error.description);
    errors.push_back(error);
}

// Names need not be unique: the match with the smallest stream id wins.
std::shared_ptr<VideoStream> VideoEventRecorder::streamNamed(const std::string& name) const {
    for (const auto& [id, stream] : streams) {
        if (stream->name() == name) return stream;
    }
    return nullptr;
}

}  // namespace tandivo::test
