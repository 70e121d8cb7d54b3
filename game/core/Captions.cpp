/*
 * Follows the sounds the audio system starts and turns those that have a caption into a short
 * stack of timed lines. Each Update ages and drops old lines, adds new ones, then lets refresh
 * bring the band, text and fade up to date. Sounds are told apart by a running number, which means
 * something only within one audio generation.
 */
#include "game/core/Captions.h"

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "game/core/Accessibility.h"

namespace game {
using namespace engine;

void Captions::Start() {
  if (Text* t = captionText.get()) {
    base_ = t->color;
    t->setText("");
  }
  // What sounded before this scene is not this scene's to caption.
  generation_ = Audio::generation();
  if (AudioSystem* a = Audio::tryGet()) seen_ = a->startedCount();
}

void Captions::Update() {
  AudioSystem* audio = Audio::tryGet();
  if (audio && Audio::generation() != generation_) {
    generation_ = Audio::generation();  // a new system counts from 0 again
    seen_ = 0;
  }
  // A NaN added to an age would keep that line from ever expiring, so a bad frame time counts as
  // 0.
  const float dt = std::isfinite(Time::unscaledDeltaTime) ? std::fmax(Time::unscaledDeltaTime, 0.0f) : 0.0f;
  for (Line& l : lines_) l.age += dt;
  if (std::erase_if(lines_, [this](const Line& l) { return l.age >= holdSeconds + fadeSeconds; }) > 0)
    linesChanged_ = true;
  if (audio) {
    audio->forEachStartedSince(seen_, [this](const AudioSystem::Started& s) {
      // Moves on before the filters, so sounds started while captions are off are not captioned
      // later.
      seen_ = s.number;
      if (!Accessibility::Current().captions || s.category == AudioCategory::Music) return;
      std::string_view caption = Accessibility::CaptionFor(s.clip);
      if (caption.empty()) return;
      // The same sound again (a stack of crashes) renews its line.
      std::erase_if(lines_, [caption](const Line& l) { return l.text == caption; });
      lines_.push_back({std::string(caption), 0});
      // New and renewed lines go to the back, so the front is the oldest.
      if (lines_.size() > kMaxLines) lines_.erase(lines_.begin());
      linesChanged_ = true;
      Trace::record("caption", {{"text", std::string(caption)}});
    });
  }
  if (!Accessibility::Current().captions && !lines_.empty()) {
    lines_.clear();
    linesChanged_ = true;
  }
  refresh();
}

void Captions::refresh() {
  // The band and the words change only with the lines; the fade every frame.
  if (linesChanged_) {
    linesChanged_ = false;
    if (UIRect* band = backdrop.get()) {
      band->gameObject()->SetActive(!lines_.empty());
      band->sizeDelta.y = lineHeight * static_cast<float>(lines_.size()) + 16;
    }
    if (Text* t = captionText.get()) {
      std::string all;
      for (const Line& l : lines_) all += (all.empty() ? "" : "\n") + l.text;
      if (all != t->text()) t->setText(all);
    }
  }
  Text* t = captionText.get();
  if (!t) return;
  float newest = 1e9f;
  for (const Line& l : lines_) newest = std::fmin(newest, l.age);
  float alpha = 1;
  // All lines share one colour, so the youngest sets the fade: at 3.3 seconds, with 3 held and 0.6
  // fading, alpha is 0.5.
  if (!lines_.empty() && newest > holdSeconds && fadeSeconds > 0)
    alpha = std::fmax(0.0f, 1 - (newest - holdSeconds) / fadeSeconds);
  t->color = Color(base_.r, base_.g, base_.b, base_.a * alpha);
}

}  // namespace game
