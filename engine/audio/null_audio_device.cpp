#include "engine/audio/null_audio_device.h"

#include <algorithm>

namespace engine {

const char* toString(AudioEvent::Kind kind) {
  switch (kind) {
    case AudioEvent::Kind::Play:
      return "play";
    case AudioEvent::Kind::PlayOneShot:
      return "play_one_shot";
    case AudioEvent::Kind::Stop:
      return "stop";
    case AudioEvent::Kind::Mute:
      return "mute";
    case AudioEvent::Kind::Volume:
      return "volume";
    case AudioEvent::Kind::MasterVolume:
      return "master_volume";
    case AudioEvent::Kind::Destroy:
      return "destroy";
  }
  return "play";
}

const char* toString(AudioCategory category) { return category == AudioCategory::Music ? "music" : "effect"; }

void NullAudioDevice::apply(const AudioEvent& event, const AudioClipPtr& clip) {
  if (events_.size() >= kMaxEvents) events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2);
  events_.push_back(event);
  switch (event.kind) {
    case AudioEvent::Kind::Play: {
      auto& list = sounding_[event.source];
      Sounding s{event.time, clip ? clip->length() : 0.0, event.loop};
      if (list.empty()) {
        list.push_back(s);
      } else {
        list[0] = s;
      }
      break;
    }
    case AudioEvent::Kind::PlayOneShot: {
      auto& list = sounding_[event.source];
      if (list.empty()) list.push_back({});  // no clip yet
      // Forget one-shots that are long over so the list stays short.
      list.erase(std::remove_if(list.begin() + 1, list.end(),
                                [&](const Sounding& s) { return s.start + s.length < event.time; }),
                 list.end());
      list.push_back({event.time, clip ? clip->length() : 0.0, false});
      break;
    }
    case AudioEvent::Kind::Stop:
      sounding_.erase(event.source);
      break;
    case AudioEvent::Kind::Destroy:
      sounding_.erase(event.source);
      gains_.erase(event.source);
      placements_.erase(event.source);
      break;
    default:
      break;
  }
}

bool NullAudioDevice::isPlaying(int source, double now) const {
  auto it = sounding_.find(source);
  if (it == sounding_.end()) return false;
  for (const Sounding& s : it->second) {
    if (s.loop && s.length > 0) return true;
    if (now >= s.start && now < s.start + s.length) return true;
  }
  return false;
}

float NullAudioDevice::gain(int source) const {
  auto it = gains_.find(source);
  return it == gains_.end() ? 1.0f : it->second;
}

Placement NullAudioDevice::placement(int source) const {
  auto it = placements_.find(source);
  return it == placements_.end() ? Placement{} : it->second;
}

}  // namespace engine
