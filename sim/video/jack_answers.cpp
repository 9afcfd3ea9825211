// The video side's jack and security requests, answered by the board's
// jacks (jacks.h) and security module (security.h), whose state is kept
// apart from video.img.
#include "video/video.h"

namespace zorsim::video {

int Video::jack_request(std::span<std::byte> record, Board &) const { return jacks_->jack(record, *this); }

int Video::jack_matrix(std::span<std::byte> record, Board &) const { return jacks_->matrix(record); }

int Video::jack_memory(std::span<std::byte> record, Board &) const { return jacks_->memory(record, *this); }

int Video::kdmkey_load(std::span<std::byte> record, Board &) const { return security_->load(record); }

int Video::kdmkey_readback(std::span<std::byte> record, Board &) const { return security_->readback(record); }

int Video::random_bytes(std::span<std::byte> record, Board &) const { return security_->random(record); }

int Video::public_key(std::span<std::byte> record, Board &) const { return security_->public_key(record); }

} // namespace zorsim::video
