/*
 * Answers a participant's identity and stream id from the stream it holds, and its view from the
 * subscriber, which may be null.
 */
#include "platform/video/video_remote_participant.h"

#include "platform/video/video_stream.h"
#include "platform/video/video_subscriber.h"

namespace platform::video {

std::string VideoRemoteParticipant::identity() const { return stream_->name(); }

const std::string& VideoRemoteParticipant::streamId() const { return stream_->streamId(); }

std::shared_ptr<ui::VideoView> VideoRemoteParticipant::videoView() const {
    return subscriber_ ? subscriber_->view() : nullptr;
}

}  // namespace platform::video
