/*
 * Answers questions about a participant by asking the held stream on each call; nothing is cached,
 * so the answers follow whichever stream is set.
 */
#include "live_video/MyLiveStreaming_Stream.h"

#include "platform/video/video_stream.h"

namespace tandivo {

std::string MyLiveStreaming_Stream::getId() const { return stream_ ? stream_->streamId() : ""; }

std::string MyLiveStreaming_Stream::getName() const { return stream_ ? stream_->name() : ""; }

bool MyLiveStreaming_Stream::isAudioActive() const { return stream_ && stream_->hasAudio(); }

bool MyLiveStreaming_Stream::isVideoActive() const { return stream_ && stream_->hasVideo(); }

}  // namespace tandivo
