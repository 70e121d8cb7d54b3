/*
 * Simulates playback by bookkeeping alone: events go into a bounded log, and each source gets a
 * slot listing the sounds it would have running. apply() logs an event and then updates the slot,
 * while gain and placement arrive separately through their setters. isPlaying() compares the
 * recorded start times and lengths with the time the caller passes in, so nothing here advances a
 * clock. Setters and play events claim a slot on first use; stops and queries leave an unknown
 * source without one.
 */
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

namespace {
// Sounds a source has at once before its list grows: its clip and a few
// overlapping one-shots.
constexpr size_t kSoundsPerSource = 8;
// Sources made before the slot list grows.
constexpr size_t kSlots = 64;
}  // namespace

NullAudioDevice::NullAudioDevice() {
  events_.reserve(kMaxEvents);
  slots_.reserve(kSlots);
}

const NullAudioDevice::Slot* NullAudioDevice::find(int source) const {
  for (const Slot& s : slots_)
    if (s.used && s.source == source) return &s;
  return nullptr;
}

NullAudioDevice::Slot* NullAudioDevice::find(int source) {
  // Casting const away is legitimate because this overload runs only on a non-const device, whose
  // slots are not const.
  return const_cast<Slot*>(static_cast<const NullAudioDevice*>(this)->find(source));
}

NullAudioDevice::Slot& NullAudioDevice::slotFor(int source) {
  Slot* free = nullptr;
  for (Slot& s : slots_) {
    if (s.used && s.source == source) return s;
    // The search goes on after a free slot is seen, since the source's own slot may come later and
    // must win.
    if (!s.used && !free) free = &s;
  }
  if (!free) {
    // Growing may move the slots, so references from earlier slotFor or find calls must not be
    // kept across this one.
    free = &slots_.emplace_back();
    free->sounding.reserve(kSoundsPerSource);
  }
  free->source = source;
  free->used = true;
  // A reused slot still holds the previous source's level and placement, so they are reset;
  // clear() keeps the list's capacity.
  free->gain = 1;
  free->placement = {};
  free->sounding.clear();
  return *free;
}

void NullAudioDevice::setGain(int source, float gain) { slotFor(source).gain = gain; }

void NullAudioDevice::setPlacement(int source, const Placement& p) { slotFor(source).placement = p; }

void NullAudioDevice::apply(const AudioEvent& event, const AudioClipPtr& clip) {
  // Dropping half at once makes the costly shift rare: at 100000 events the oldest 50000 go, and
  // the next 50000 or so appends move nothing.
  if (events_.size() >= kMaxEvents) events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2);
  events_.push_back(event);
  switch (event.kind) {
    case AudioEvent::Kind::Play: {
      auto& list = slotFor(event.source).sounding;
      Sounding s{event.time, clip ? clip->length() : 0.0, event.loop};
      if (list.empty()) {
        list.push_back(s);
      } else {
        list[0] = s;
      }
      break;
    }
    case AudioEvent::Kind::PlayOneShot: {
      auto& list = slotFor(event.source).sounding;
      // Index 0 is reserved for the clip. The placeholder has zero length and no loop, so
      // isPlaying never counts it.
      if (list.empty()) list.push_back({});  // no clip yet
      // Forget one-shots that are long over so the list stays short.
      list.erase(std::remove_if(list.begin() + 1, list.end(),
                                [&](const Sounding& s) { return s.start + s.length < event.time; }),
                 list.end());
      list.push_back({event.time, clip ? clip->length() : 0.0, false});
      break;
    }
    case AudioEvent::Kind::Stop:
      if (Slot* s = find(event.source)) s->sounding.clear();
      break;
    case AudioEvent::Kind::Destroy:
      if (Slot* s = find(event.source)) {
        s->used = false;
        s->sounding.clear();
      }
      break;
    // The remaining kinds are only logged; the level itself comes through setGain.
    default:
      break;
  }
}

bool NullAudioDevice::isPlaying(int source, double now) const {
  const Slot* slot = find(source);
  if (!slot) return false;
  for (const Sounding& s : slot->sounding) {
    if (s.loop && s.length > 0) return true;
    // The end is exclusive: a 0.5 s sound started at 2.0 s is playing at 2.0 but not at 2.5, and a
    // null clip, with length 0, never plays.
    if (now >= s.start && now < s.start + s.length) return true;
  }
  return false;
}

float NullAudioDevice::gain(int source) const {
  const Slot* slot = find(source);
  return slot ? slot->gain : 1.0f;
}

Placement NullAudioDevice::placement(int source) const {
  const Slot* slot = find(source);
  return slot ? slot->placement : Placement{};
}

}  // namespace engine
