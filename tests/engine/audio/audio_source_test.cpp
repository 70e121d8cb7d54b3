// AudioSource on scene objects: what reaches the backend and the trace when
// sources are enabled, played, muted, disabled, copied and destroyed, and how
// scene files name clips.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/null_audio_device.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"

namespace {

using namespace engine;
using Kind = AudioEvent::Kind;

// A component with a list of clips, as the game's music changer has.
struct Jukebox : Component {
  // Registered as a scene field in SetUp, so the loader fills it from a JSON array; an entry may
  // be null.
  std::vector<ClipHandle> tracks;
};

// Gives each test an empty world, a recording backend, registered audio components and an empty
// trace. Tests act on sources, then read the results from the recorded events, the backend's gains
// or the captured trace. Time stands still unless a test assigns to clock.
class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    // Passing no device yields the recording one, which the nullDevice() assertion below confirms.
    AudioSystem& sys = Audio::initWith(nullptr);
    // The lambda reads the member at each call, so assigning to clock moves audio time at once. It
    // also captures the fixture, so this system must not be used after the fixture is gone.
    sys.setClock([this] { return clock; });
    null = sys.nullDevice();
    ASSERT_NE(null, nullptr);
    data::installSceneLoader();
    registerAudioComponents();
    // Jukebox exists only in this test program, so scene text can name it only after this
    // registration.
    registry().add<Jukebox>("Jukebox").field("tracks", &Jukebox::tracks);
    Trace::setCapture(true);
    Trace::clearCaptured();
  }
  void TearDown() override {
    // The world goes first, while the audio system its sources belong to still exists; shutting
    // audio down earlier would leave live components holding ids of a system that is gone.
    World::get().reset();
    Trace::setCapture(false);
    Trace::clearCaptured();
    Audio::shutdown();
    Log::setQuiet(false);
  }

  // An enabled source on a fresh object; fields set before it is shown.
  AudioSource* makeSource(const std::string& name, const std::string& clipName, bool playOnAwake = false,
                          bool loop = false) {
    GameObject* go = GameObject::Create(name);
    // Enabling is what reads playOnAwake and starts the clip. On an active object that could
    // happen inside AddComponent, before the clip and flags below are set.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = SoundBank::get(clipName);
    s->playOnAwake = playOnAwake;
    s->loop = loop;
    go->SetActive(true);
    return s;
  }

  // Returns copies in the order they were recorded, so a result taken earlier does not change when
  // more events arrive; call again to see the new ones.
  std::vector<AudioEvent> eventsOf(Kind kind) const {
    std::vector<AudioEvent> out;
    for (const auto& e : null->events())
      if (e.kind == kind) out.push_back(e);
    return out;
  }

  // The pointers refer to entries in Trace's own capture, so use them before anything more is
  // traced or the capture is cleared.
  static std::vector<const TraceEvent*> soundTrace() {
    std::vector<const TraceEvent*> out;
    for (const auto& e : Trace::captured())
      if (e.type == "sound") out.push_back(&e);
    return out;
  }

  double clock = 0;  // seconds on the audio clock
  // Owned by the audio system made in SetUp. A test that calls initWith again must ask the new
  // system for its device instead of using this one.
  NullAudioDevice* null = nullptr;
};

TEST_F(AudioSourceTest, SceneObjectWithPlayOnAwakePlaysItsClipWhenEnabled) {
  std::vector<data::LoadError> errors;
  // Preparing parses and checks the text; the objects appear in the world with build(). Radio and
  // its child Knob both carry a source, but Knob leaves playOnAwake out, so one Play event is
  // expected.
  auto prepared = data::prepareSceneText(R"({"objects": [{"name": "Radio", "components": [
      {"type": "AudioSource", "clip": "buzz", "playOnAwake": true, "loop": true, "music": true, "volume": 0.5}],
      "children": [{"name": "Knob", "components": [{"type": "AudioSource", "clip": "thud"}]}]}]})",
                                         "radio.json", &errors);
  ASSERT_TRUE(prepared) << (errors.empty() ? "" : errors[0].text());
  prepared.build();

  GameObject* radio = GameObject::Find("Radio");
  ASSERT_NE(radio, nullptr);
  // The event carries the fields from the JSON, which shows that they were all loaded before the
  // source was enabled.
  auto plays = eventsOf(Kind::Play);
  ASSERT_EQ(plays.size(), 1u) << "only the playOnAwake source starts";
  EXPECT_EQ(plays[0].clip, "buzz");
  EXPECT_TRUE(plays[0].loop);
  EXPECT_EQ(plays[0].category, AudioCategory::Music);
  EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
  auto* source = radio->GetComponent<AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->isPlaying());
  clock = 60;
  EXPECT_TRUE(source->isPlaying()) << "a loop sounds until stopped";
}

TEST_F(AudioSourceTest, PlayOneShotOverlapsTheClip) {
  AudioSource* s = makeSource("Baby", "buzz", /*playOnAwake=*/true, /*loop=*/true);
  // The looping clip is already sounding from playOnAwake, so the one-shot has something to
  // overlap.
  s->PlayOneShot(SoundBank::get("pop"), 0.5f);
  auto shots = eventsOf(Kind::PlayOneShot);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].clip, "pop");
  EXPECT_FLOAT_EQ(shots[0].volume, 0.5f);
  EXPECT_TRUE(eventsOf(Kind::Stop).empty()) << "a one-shot does not cut the clip off";
  EXPECT_TRUE(s->isPlaying());

  s->PlayOneShot(nullptr);  // a missing sound in game data: nothing, no crash
  EXPECT_EQ(eventsOf(Kind::PlayOneShot).size(), 1u);
}

TEST_F(AudioSourceTest, WithoutPlayOnAwakeItWaitsForPlay) {
  AudioSource* s = makeSource("Shelf", "thud");
  EXPECT_TRUE(eventsOf(Kind::Play).empty());
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_EQ(eventsOf(Kind::Play).size(), 1u);
  clock = 10;  // far past the end of the thud
  EXPECT_FALSE(s->isPlaying()) << "a clip played once ends";
}

TEST_F(AudioSourceTest, MuteAndVolumeFieldsWrittenDirectlyApplyOnPlay) {
  AudioSource* s = makeSource("Headphones", "buzz", false, true);
  // Plain field writes reach no setter, so the backend learns of them when Play hands them over.
  s->mute = true;
  s->volume = 0.25f;
  s->Play();
  AudioSystem& sys = Audio::get();
  EXPECT_TRUE(sys.isMuted(s->nativeSource));
  // Mute and volume are kept apart: the system still reports 0.25 while the gain that reaches the
  // backend is 0. That is how unmuting can bring the old level back.
  EXPECT_FLOAT_EQ(sys.volume(s->nativeSource), 0.25f);
  EXPECT_FLOAT_EQ(null->gain(s->nativeSource), 0.0f);
  EXPECT_TRUE(s->isPlaying()) << "a muted source keeps playing";

  // Unlike the bare fields, the setters take effect at once on a source that is playing.
  s->setMute(false);
  EXPECT_FALSE(s->mute);
  EXPECT_FLOAT_EQ(null->gain(s->nativeSource), 0.25f);
  // Levels are held to 0..1, and the field itself is corrected too: 3 is stored as 1. The NaN
  // after it leaves that 1 in place.
  s->setVolume(3);
  EXPECT_FLOAT_EQ(s->volume, 1.0f);
  EXPECT_FLOAT_EQ(null->gain(s->nativeSource), 1.0f);
  s->setVolume(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(s->volume, 1.0f);
}

TEST_F(AudioSourceTest, MutedFieldIsAppliedWhenTheSourceIsEnabled) {
  // Built by hand because makeSource has no mute argument and activates the object before it
  // returns, which would be too late here.
  GameObject* go = GameObject::Create("Music");
  go->SetActive(false);
  auto* s = go->AddComponent<AudioSource>();
  s->clip = SoundBank::get("buzz");
  s->playOnAwake = true;
  s->mute = true;
  go->SetActive(true);
  auto plays = eventsOf(Kind::Play);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_TRUE(plays[0].muted) << "the mute must be in place before the first sample sounds";
}

TEST_F(AudioSourceTest, DisablingStopsAndReleasesTheSource) {
  AudioSource* s = makeSource("Tv", "buzz", true, true);
  // Kept aside because disabling releases the source, and enabling later must hand out a different
  // id.
  int id = s->nativeSource;
  ASSERT_TRUE(Audio::get().isValid(id));

  s->setEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FALSE(Audio::get().isValid(id));
  EXPECT_EQ(eventsOf(Kind::Stop).size(), 1u);
  s->Play();  // ignored with a log line: a disabled source is silent
  // Still the one Play from the first enable.
  EXPECT_EQ(eventsOf(Kind::Play).size(), 1u);

  s->setEnabled(true);
  EXPECT_TRUE(s->isPlaying()) << "playOnAwake plays again on every enable";
  EXPECT_NE(s->nativeSource, id);

  // Deactivating the object has to stop and release the source just as disabling the component
  // does, hence the second Stop.
  s->gameObject()->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(eventsOf(Kind::Stop).size(), 2u);
}

TEST_F(AudioSourceTest, DestroyingThePlayingObjectIsSafe) {
  AudioSource* s = makeSource("Vase", "buzz", true, true);
  Ref<AudioSource> ref(s);
  int id = s->nativeSource;
  // Destruction is deferred, so the component can still be called until the tick below removes it;
  // ref then reads as false.
  Destroy(s->gameObject());
  s->PlayOneShot(SoundBank::get("crash"));  // the rest of the frame still runs
  World::get().tick(1.0f / 60);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(Audio::get().isValid(id));
  // Asking about a released id is allowed and answers false.
  EXPECT_FALSE(Audio::get().isPlaying(id));

  // Removing only the component releases its source as well.
  AudioSource* other = makeSource("Lamp", "buzz", true, true);
  int otherId = other->nativeSource;
  // Only the component is queued here, and flushDestroyed carries out the removal without running
  // a frame.
  Destroy(other);
  World::get().flushDestroyed();
  EXPECT_FALSE(Audio::get().isValid(otherId));
}

TEST_F(AudioSourceTest, CopiesGetTheirOwnSource) {
  AudioSource* s = makeSource("Ball", "buzz", false, true);
  s->volume = 0.5f;
  // The original must be sounding before it is copied; otherwise a copy that took over its source
  // id would go unnoticed.
  s->Play();
  GameObject* copy = Instantiate(s->gameObject());
  auto* c = copy->GetComponent<AudioSource>();
  ASSERT_NE(c, nullptr);
  // A shared id would let either object stop, mute or release the other's sound. The settings are
  // copied, the source is not.
  EXPECT_NE(c->nativeSource, s->nativeSource);
  EXPECT_EQ(c->clip, s->clip);
  EXPECT_TRUE(c->loop);
  EXPECT_FLOAT_EQ(c->volume, 0.5f);
  EXPECT_FALSE(c->isPlaying()) << "the copy is not playing the original's sound";

  Destroy(copy);
  World::get().flushDestroyed();
  EXPECT_TRUE(s->isPlaying()) << "destroying the copy leaves the original sounding";
}

TEST_F(AudioSourceTest, ReplacingTheAudioSystemDropsOldSourceIds) {
  AudioSource* s = makeSource("Clock", "buzz", true, true);
  // This replaces the system that owns the fixture's null device, so the rest of the test reads
  // freshNull.
  AudioSystem& fresh = Audio::initWith(nullptr);
  NullAudioDevice* freshNull = fresh.nullDevice();
  int stranger = fresh.createSource();  // may reuse the old number
  // The id held by the component belongs to the old system. If it equals the stranger's number,
  // using it as it stands would act on somebody else's source.
  EXPECT_FALSE(s->isPlaying());
  // Play has to notice the change of system and create a source of its own there. The clip loops,
  // so isPlaying below does not depend on the new system's clock.
  s->Play();
  EXPECT_NE(s->nativeSource, stranger);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FALSE(fresh.isPlaying(stranger));
  ASSERT_FALSE(freshNull->events().empty());
  EXPECT_EQ(freshNull->events().back().source, s->nativeSource);
}

TEST_F(AudioSourceTest, TraceShowsWhatPlayed) {
  AudioSource* s = makeSource("Radio", "buzz", true, true);
  s->PlayOneShot(SoundBank::get("pop"));
  s->setMute(true);
  // Repeating the current state must leave no second mute entry, or the count of five below would
  // be off.
  s->setMute(true);  // no change, no event
  s->setMute(false);
  s->Stop();

  struct Expected {
    const char* kind;
    const char* clip;
    bool loop;
  };
  // In call order, starting with the play caused by enabling. The one-shot reports loop as false
  // although its source loops, and mute, unmute and stop name the clip that the source holds.
  const Expected expected[] = {
      {"play", "buzz", true},   {"oneshot", "pop", false}, {"mute", "buzz", true},
      {"unmute", "buzz", true}, {"stop", "buzz", true},
  };
  auto got = soundTrace();
  ASSERT_EQ(got.size(), std::size(expected));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i]->str("object"), "Radio");
    EXPECT_EQ(got[i]->str("kind"), expected[i].kind);
    EXPECT_EQ(got[i]->str("clip"), expected[i].clip);
    const TraceValue* loop = got[i]->get("loop");
    ASSERT_NE(loop, nullptr);
    // std::get throws if the trace stored loop as anything but a bool, so the type is checked
    // along with the value.
    EXPECT_EQ(std::get<bool>(*loop), expected[i].loop);
  }
}

TEST_F(AudioSourceTest, MasterVolumeIsClamped) {
  AudioSource* s = makeSource("Fan", "buzz", true, true);
  s->setVolume(0.5f);
  struct Case {
    float set, expected;
  };
  // The order matters for NaN, which keeps the previous value: after 2 is clamped to 1, NaN must
  // still read 1.
  const Case cases[] = {{0.4f, 0.4f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {std::nanf(""), 1.0f}, {1.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    AudioListener::setVolume(c.set);
    EXPECT_FLOAT_EQ(AudioListener::volume(), c.expected);
    // The backend gets the product of both levels: with the master at 0.4 and the source at 0.5
    // the gain is 0.2.
    EXPECT_FLOAT_EQ(null->gain(s->nativeSource), c.expected * 0.5f);
  }
}

// ---- scene-file forms ------------------------------------------------------

// A 16-bit mono WAV of silence.
void writeWav(const std::filesystem::path& path, uint32_t frames) {
  std::vector<uint8_t> b;
  // Appends the low bytes of v, lowest first, as RIFF requires: put(882, 4) gives 72 03 00 00 in
  // hex.
  auto put = [&b](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
  };
  auto tag = [&b](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  // The RIFF size leaves out its own eight-byte header: 4 bytes for WAVE, 24 for the fmt chunk and
  // 8 for the data header make 36, plus two bytes per frame. For 441 frames that is 918.
  put(36 + frames * 2, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(AudioClip::kSampleRate, 4);
  // Bytes per second, then bytes per frame and bits per sample. With one channel of 16 bits a
  // frame is two bytes; these must agree with each other if the channel count or width changes.
  put(AudioClip::kSampleRate * 2, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) put(0, 2);
  // The stream is a temporary, so the file is flushed and closed when this statement ends and can
  // be read straight away.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class ClipFormsTest : public AudioSourceTest {
 protected:
  void SetUp() override {
    AudioSourceTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    root_ = std::filesystem::temp_directory_path() / ("nh_audio_clip_forms_" + std::to_string(::getpid()));
    // A run that was cut short may have left files under the same process id.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "sounds");
    writeWav(root_ / "sounds" / "door.wav", 441);
    // Twelve seconds, long enough to pass kStreamAboveSeconds, while door.wav stays below it.
    writeWav(root_ / "sounds" / "long.wav", AudioClip::kSampleRate * 12);
    std::ofstream(root_ / "sounds" / "broken.wav") << "not a wav";
    data::setAssetRoot(root_.string());
  }
  void TearDown() override {
    data::setAssetRoot("");
    std::filesystem::remove_all(root_);
    AudioSourceTest::TearDown();
  }
  std::filesystem::path root_;
};

struct FormCase {
  const char* json;      // the components' fields
  const char* expected;  // the fault "file: /pointer: message" (a prefix), or "" when it loads
};

// Faults end in the JSON pointer of the exact value, down to the array index: "nope" as the second
// track is reported at tracks/1. Neither theme.ogg nor notes.txt exists, yet one is called missing
// and the other unreadable, so the kind of file is judged before the disk is searched.
const FormCase kForms[] = {
    {R"({"type": "AudioSource", "clip": "thud"})", ""},
    {R"({"type": "AudioSource", "clip": "sounds/door.wav"})", ""},
    {R"({"type": "AudioSource", "clip": null})", ""},
    {R"({"type": "Jukebox", "tracks": ["pop", null, "sounds/door.wav", "sounds/long.wav"]})", ""},
    {R"({"type": "AudioSource", "spatialBlend": 1, "minDistance": 2, "maxDistance": 9, "rolloffMode": "linear"})",
     ""},
    {R"({"type": "AudioSource", "rolloffMode": "loud"})",
     "s.json: /objects/0/components/0/rolloffMode: expected a rolloff"},
    {R"({"type": "AudioSource", "clip": "nope"})",
     "s.json: /objects/0/components/0/clip: unknown sound 'nope'"},
    {R"({"type": "AudioSource", "clip": 3})", "s.json: /objects/0/components/0/clip: expected a sound"},
    {R"({"type": "AudioSource", "clip": "sounds/gone.wav"})",
     "s.json: /objects/0/components/0/clip: no sound file 'sounds/gone.wav'"},
    {R"({"type": "AudioSource", "clip": "sounds/broken.wav"})",
     "s.json: /objects/0/components/0/clip: 'sounds/broken.wav' is not a sound file"},
    {R"({"type": "AudioSource", "clip": "sounds/theme.ogg"})",
     "s.json: /objects/0/components/0/clip: no sound file 'sounds/theme.ogg'"},
    {R"({"type": "AudioSource", "clip": "sounds/notes.txt"})",
     "s.json: /objects/0/components/0/clip: cannot read"},
    {R"({"type": "Jukebox", "tracks": ["thud", "nope"]})",
     "s.json: /objects/0/components/0/tracks/1: unknown sound"},
    {R"({"type": "Jukebox", "tracks": "thud"})", "s.json: /objects/0/components/0/tracks: expected an array"},
};

TEST_F(ClipFormsTest, SceneFilesNameClipsByBankNameOrFile) {
  registerAudioComponents();  // a second call must leave one set of fields
  // Adding or removing a scene field of AudioSource means changing this count.
  EXPECT_EQ(registry().find("AudioSource")->fields.size(), 10u);
  for (const FormCase& c : kForms) {
    SCOPED_TRACE(c.json);
    std::vector<data::LoadError> errors;
    // One object with one component, which is why the expected pointers begin with
    // /objects/0/components/0.
    std::string text = std::string(R"({"objects": [{"name": "A", "components": [)") + c.json + "]}]}";
    auto prepared = data::prepareSceneText(text, "s.json", &errors);
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(prepared) << (errors.empty() ? "" : errors[0].text());
      continue;
    }
    EXPECT_FALSE(prepared);
    ASSERT_FALSE(errors.empty());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(errors[0].text().rfind(c.expected, 0), 0u) << errors[0].text();
  }
}

TEST_F(ClipFormsTest, LoadClipKeepsFilesAndSaysWhyNot) {
  ClipHandle door = loadClip("sounds/door.wav");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->name(), "door");
  // Another spelling of the same path must give the same handle, not merely an equal clip.
  EXPECT_EQ(loadClip("./sounds/door.wav"), door) << "read once, shared";
  EXPECT_FALSE(door->isStreamed()) << "short files are decoded into memory";
  ClipHandle longOne = loadClip("sounds/long.wav");
  ASSERT_NE(longOne, nullptr);
  EXPECT_TRUE(longOne->isStreamed()) << "files past " << kStreamAboveSeconds << " s stay on disk";
  // A streamed clip holds no samples, but its length and channel count are known without decoding
  // it into memory.
  EXPECT_TRUE(longOne->samples().empty());
  EXPECT_NEAR(longOne->length(), 12.0f, 1e-3f);
  EXPECT_EQ(longOne->channels(), 1);
  // A name that the bank knows gives the bank's own handle.
  EXPECT_EQ(loadClip("thud"), SoundBank::get("thud"));
  EXPECT_EQ(loadClip("nope"), nullptr);
  // The reason is optional: the call above leaves it out, and this one receives a text to show.
  std::string why;
  EXPECT_EQ(loadClip("", &why), nullptr);
  EXPECT_FALSE(why.empty());
}

}  // namespace
