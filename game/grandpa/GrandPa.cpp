#include "game/grandpa/GrandPa.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_effects.h"
#include "game/core/Accessibility.h"
#include "game/core/GameManager.h"
#include "game/core/GameTexts.h"
#include "game/core/MobileManager.h"
#include "game/core/ObjectiveManager.h"
#include "game/core/SceneCalls.h"
#include "game/grandpa/ChaseBar.h"

namespace game {
using namespace engine;

namespace {
float inverseLerp(float a, float b, float v) {
  if (a == b) return 0;
  return mathf::clamp01((v - a) / (b - a));
}
}  // namespace

void GrandPa::setBool(const char* name, bool v) {
  if (Animator* a = animator.get()) a->SetBool(name, v);
}
void GrandPa::setTrigger(const char* name) {
  if (Animator* a = animator.get()) a->SetTrigger(name);
}
void GrandPa::play(const char* state) {
  if (Animator* a = animator.get()) a->Play(state);
}
void GrandPa::stopAgent() {
  if (NavMeshAgent* a = agent.get()) a->setStopped(true);
}

void GrandPa::Start() {
  if (Transform* mark = transform()->Find("Head/AngerMark")) {
    angerMark_ = mark->gameObject();
    const char* looks[] = {"Angry", "Chase", "Shocked"};
    for (int i = 0; i < 3; ++i)
      if (Transform* look = mark->Find(looks[i])) markLooks_[i] = look->gameObject();
  }
  allLocations = {KitchenWaypoints, TVLawnWaypoints, BedRoomWaypoints, LaundryRoomWaypoints};
  StartRoutine(Wander());
}

void GrandPa::Update() { showMark(); }

std::string GrandPa::mood() const {
  if (isAttacking) return "catching";
  if (isShocked) return "shocked";
  if (isAngry) return "chasing";
  if (animator && animator->GetBool("Sitting")) return "sitting";
  return "wandering";
}

// ---- wandering --------------------------------------------------------------

Routine GrandPa::Wander() {
  while (!isAngry) {
    int pick = Random::range(0, 4);
    if (pick < 0 || pick >= static_cast<int>(allLocations.size())) {
      co_await Seconds(1);
      continue;
    }
    currentWaypoints = allLocations[static_cast<size_t>(pick)];
    if (currentWaypoints.empty()) {
      co_await Seconds(1);
      continue;
    }
    Trace::record("grandpa_route", {{"room", static_cast<int64_t>(pick)}});
    co_await Visit(currentWaypoints);
    co_await Seconds(1);
  }
}

Routine GrandPa::Visit(std::vector<Ref<Transform>> route) {
  for (size_t i = 0; i < route.size(); ++i) {
    if (isAngry) co_return;
    Transform* wp = route[i].get();
    if (!wp) continue;  // a waypoint removed from the scene: skip it
    if (NavMeshAgent* a = agent.get()) {
      a->SetDestination(wp->position());
      a->speed = 0.8f;
      a->setStopped(false);
      a->updateRotation = true;
    }
    setBool("isWalk", true);
    setTrigger("Walk");
    co_await While([this] {
      NavMeshAgent* a = agent.get();
      return a && (a->pathPending() || a->remainingDistance() > 0.2f);
    });
    wp = route[i].get();
    if (!wp) continue;
    if (NavMeshAgent* a = agent.get()) a->updateRotation = false;
    transform()->setRotation(wp->rotation());
    stopAgent();
    setBool("isWalk", false);
    co_await Seconds(1);
    if (!TVLawnWaypoints.empty() && TVLawnWaypoints.front().get() == wp) {
      Trace::record("grandpa_sit", {});
      setBool("Sitting", true);
      setTrigger("Sit");
      co_await WaitForAnimation("Sit");
      co_await Seconds(5);
      setBool("Sitting", false);
      setTrigger("StandUp");
      co_await WaitForAnimation("StandUp");
      Trace::record("grandpa_stood_up", {});
    }
  }
}

Routine GrandPa::WaitForAnimation(std::string state) {
  // Frame loops rather than Until with a lambda holding `state`: g++ 12
  // copies such a closure out of the coroutine frame byte by byte, and the
  // short string's copy then frees a buffer it does not own. Each loop waits
  // at least one frame, as Until and While do.
  do {
    co_await NextFrame();
  } while (animator && !animator->GetCurrentAnimatorStateInfo(0).IsName(state));
  co_await While(
      [this] { return animator && animator->GetCurrentAnimatorStateInfo(0).normalizedTime < 1.0f; });
}

// ---- anger and chase ---------------------------------------------------------

void GrandPa::GetAngry() {
  flinching_ = false;
  // Once the catch has begun only a restart leaves it: stopping every
  // routine here would kill the catch and leave him frozen with no fail panel.
  if (isAngry || isAttacking) {
    cause_ = AngerCause::None;
    return;
  }
  isAngry = true;
  chasing_ = false;
  stopAgent();
  StopAllRoutines();
  setBool("isWalk", false);
  setBool("Hide", false);
  play("Angry");
  if (AudioSource* s = audioSource.get(); s && angry) s->PlayOneShot(angry);
  Trace::record("grandpa_angry", {});
  sayCause();
  chaseRoutine = StartRoutine(Chase());
}

Routine GrandPa::Chase() {
  co_await Seconds(1.5f);
  while (true) {
    if (!isAngry || isAttacking) co_return;
    Transform* target = baby.get();
    float d = target ? distance(transform()->position(), target->position()) : 1e9f;
    if (d > maxChaseDistance) {
      chasing_ = false;
      if (Slider* bar = chaseFillSlider.get()) {
        bar->setValue(0);
        bar->gameObject()->SetActive(false);
      }
      isAngry = false;
      stopAgent();
      setBool("isRun", false);
      setBool("Hide", true);
      setTrigger("Walk");
      Trace::record("grandpa_gave_up", {{"distance", static_cast<double>(d)}});
      StartRoutine(Wander());
      if (isCurrentObjective(texts::kThrowAtGrandPa) && ObjectiveManager::Obj_escapedFromGranny) {
        ObjectiveManager::Obj_escapedFromGranny = false;
        completeCurrentObjective();
      }
      co_return;
    }
    if (NavMeshAgent* a = agent.get()) {
      a->SetDestination(target->position());
      a->setStopped(false);
      a->updateRotation = true;
      a->speed = 2;
    }
    setBool("isRun", true);
    setTrigger("Run");
    if (!chasing_) {
      // He sets off: heard once a chase, however long it runs.
      chasing_ = true;
      if (AudioSource* s = audioSource.get(); s && chaseCue) s->PlayOneShot(chaseCue);
      if (Trace::active()) Trace::record("grandpa_chase_start", {{"distance", static_cast<double>(d)}});
    }
    // Steps after the wait use the distance measured before it, as the next
    // pass's check does the rest (a flinch in between ends the chase there).
    co_await Seconds(0.5f);
    if (Slider* bar = chaseFillSlider.get()) {
      bar->gameObject()->SetActive(true);
      float c1 = inverseLerp(maxChaseDistance, minChaseDistance, d);
      float s = agent ? std::min(agent->velocity().magnitude() / 5.0f, 1.0f) : 0.0f;
      StartRoutine(UpdateBar(c1 + s * (1 - c1) * 0.1f));
      chase_bar::show(*bar, inverseLerp(minChaseDistance, maxChaseDistance, d));
    }
    if (d < minChaseDistance) StartRoutine(Catch());
    co_await NextFrame();
  }
}

Routine GrandPa::UpdateBar(float target) {
  Slider* bar = chaseFillSlider.get();
  if (!bar) co_return;
  float start = bar->value();
  float t = 0;
  while (t < 0.5f) {
    if (Slider* b = chaseFillSlider.get())
      b->setValue(start + (mathf::clamp(t, 0, 0.5f) / 0.5f) * (target - start));
    co_await NextFrame();
    t += Time::deltaTime;
  }
  if (Slider* b = chaseFillSlider.get()) b->setValue(target);
}

Routine GrandPa::Catch() {
  if (Camera* c = babyCamera.get()) c->setEnabled(false);
  if (Camera* c = grandpaCamera.get()) c->setEnabled(true);
  isAttacking = true;
  stopAgent();
  setBool("isRun", false);
  setTrigger("Attack");
  setBool("isWalk", false);
  Trace::record("grandpa_catch", {});
  co_await Seconds(1.5f);
  // The lunge lands: the hit overlay, the bang and his hit sound.
  DealDamage();
  if (GameObject* d = dummyBaby.get()) d->SetActive(true);
  if (RigWeight* r = leftHandRig.get()) r->weight = 1;
  if (RigWeight* r = rightHandRig.get()) r->weight = 1;
  if (GameObject* p = PlayerControls.get()) p->SetActive(false);
  // The chase is over: its bar ("GrandPa is coming!") would sit over his face
  // through the whole catch.
  if (Slider* bar = chaseFillSlider.get()) bar->gameObject()->SetActive(false);
  co_await Seconds(1);
  if (Camera* c = grandpaCamera.get())
    if (Animator* a = c->GetComponent<Animator>()) a->setEnabled(true);
  co_await Seconds(2.5f);
  if (GameManager* gm = GameManager::instance.get())
    if (GameObject* fail = gm->FailPanel.get()) fail->SetActive(true);
  Trace::record("fail_panel", {});
}

void GrandPa::SelectTool(int index) {
  PlayerPrefs::SetInt("SelectedToolIndex", index);
  if (MobileManager* tablet = MobileManager::instance.get()) tablet->showGrandPaPicture(index);
}

// ---- reactions ---------------------------------------------------------------

void GrandPa::GetHit() { flinch(AngerCause::Throw); }

void GrandPa::flinch(AngerCause cause) {
  if (isAttacking) return;  // a throw still in the air when he catches the baby: the catch plays on
  // The baby laughs through its own source, on the pick controller: another
  // folder's component, read by its registered field.
  if (babyLaugh)
    if (auto* source = fieldValue<Ref<AudioSource>>(findInScene("PickAndThrow"), "audioSource"))
      if (AudioSource* s = source->get()) s->PlayOneShot(babyLaugh);
  // His own grunt, from where he stands: the player hears the hit land.
  if (AudioSource* s = audioSource.get(); s && hit) s->PlayOneShot(hit);
  play("Hit");
  if (UIWorldPop* pop = hitPop.get()) {
    // One pop serves every GrandPa: it hangs over the head of the one hit.
    if (Transform* head = transform()->Find("Head")) pop->target = head;
    pop->Play();
  }  // the hit reads at a glance, sound off too
  isAngry = false;
  chasing_ = false;
  flinching_ = true;
  cause_ = cause;
  stopAgent();
  float length = animator ? animator->GetCurrentAnimatorStateInfo(0).length : 0.0f;
  Trace::record("grandpa_hit", {{"wait", static_cast<double>(length)}});
  StartRoutine(ResumeAfter(length));
}

Routine GrandPa::ResumeAfter(float seconds) {
  co_await Seconds(seconds);
  GetAngry();
}

void GrandPa::OnParticleCollision(GameObject* emitter) {
  if (!emitter || isAttacking) return;
  if (emitter->CompareTag("WaterParticles")) {
    Vec3 dir = transform()->position() - emitter->transform()->position();
    dir.y = 0;
    dir = dir.magnitude() > 0.00001f ? dir.normalized() : Vec3::zero();
    StartRoutine(PushBack(dir));
    flinch(AngerCause::Water);
  } else if (emitter->CompareTag("ShockParticles")) {
    GetShocked();
  }
}

void GrandPa::GetShocked() {
  if (isShocked || isAttacking) return;
  isShocked = true;
  isAngry = false;
  chasing_ = false;
  cause_ = AngerCause::Shock;
  if (shockRoutine) StopRoutine(shockRoutine);
  shockRoutine = StartRoutine(ShockLoop());
  Trace::record("grandpa_shocked", {});
}

Routine GrandPa::PushBack(Vec3 direction) {
  const float pushDistance = 0.3f, pushSpeed = 0.3f;
  float moved = 0;
  while (moved < pushDistance) {
    float step = pushSpeed * Time::deltaTime;
    transform()->setPosition(transform()->position() + direction * step);
    moved += step;
    co_await NextFrame();
  }
}

Routine GrandPa::ShockLoop() {
  while (true) {
    if (!isShocked) {
      GetAngry();
      co_return;
    }
    play("Shock");
    stopAgent();
    co_await NextFrame();
  }
}

void GrandPa::StopShockEffect() {
  isShocked = false;
  cause_ = AngerCause::Shock;
  if (shockRoutine) StopRoutine(shockRoutine);
  shockRoutine = {};
  GetAngry();
}

void GrandPa::DealDamage() {
  // The red full-screen flash is the one a player may turn off; the dimming
  // and the bang over his head stay.
  if (GameObject* flash = damagePNG.get(); flash && !Accessibility::Current().flashesOff)
    flash->SetActive(true);
  for (auto* o : {fadeInImage.get(), pariticleBang.get()})
    if (o) o->SetActive(true);
  if (AudioSource* s = audioSource.get(); s && hit) s->PlayOneShot(hit);
}

}  // namespace game
