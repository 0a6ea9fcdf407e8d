/*
 * Hurts or removes soldiers that enter trigger volumes, and drops random soldiers into a test
 * scene on a click or touch. Both volumes filter by tag, so either side's soldiers are affected.
 * Each spawn is its own routine that borrows a soldier from the shared pool, sets it up, activates
 * it and makes it targetable shortly after, so several spawns can overlap.
 */
#include "battle/hazards.h"


#include "battle/pool_manager.h"
#include "battle/soldier.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/core/std_compat.h"

namespace {
bool IsSoldierTag(const eng::SceneObject& o) { return o.CompareTag(TagControl::Enemy) || o.CompareTag(TagControl::Player); }
}  // namespace

void KillEnemy::OnTriggerEnter(eng::Collider& other) {
    eng::SceneObject& o = other.Owner();
    if (!IsSoldierTag(o)) return;
    // The tag alone is not enough here: a tagged object without a Soldier component is left as it
    // is.
    Soldier* soldier = o.GetComponent<Soldier>();
    if (!soldier) return;
    soldier->TakeDamage(10);
    if (eng::Log::DebugWanted())
        eng::Log::Debug("This SceneObject: " + Owner().Name() + " Has Killed the enemy. Location of other sceneobject: " +
                        eng::ToString(other.GetTransform().Position()));
}

void ProjectileKiller::OnTriggerEnter(eng::Collider& other) {
    eng::SceneObject& o = other.Owner();
    if (IsSoldierTag(o)) eng::Destroy(&o);
}

void RandomGenerator::Fields(eng::Archive& ar) {
    eng::Field(ar, "_blueprintSoldier", _blueprintSoldier);
    eng::Field(ar, "_configs", _configs);
    eng::Field(ar, "_infos", _infos);
    eng::Field(ar, "_minMaxX", _minMaxX);
    eng::Field(ar, "_minMaxZ", _minMaxZ);
    eng::Field(ar, "text", text);
}

void RandomGenerator::ShowLabel() {
    if (!text) return;
    // The shortest text that reads back as the same float: 1, 1.5, 2.
    char buf[32];
    // No terminator is relied on; the label takes just the characters up to the returned end
    // pointer.
    auto res = eng::FloatChars(buf, buf + sizeof buf, val);
    std::string label = "Scale F : ";
    label.append(buf, res.ptr);
    text->SetText(label);
}

void RandomGenerator::OnStart() { ShowLabel(); }

void RandomGenerator::OnUpdate() {
    // One condition covers mouse and touch, so a frame reporting both still spawns one soldier; of
    // the touches only the first counts.
    if (eng::Input::GetMouseButtonDown(0) || (eng::Input::TouchCount() > 0 && eng::Input::GetTouch(0).phase == eng::TouchPhase::Began))
        SpawnOne();
}

// Adds to the factor rather than multiplying it: from 1, a value of 0.5 gives 1.5 and a scale of
// (1.5, 1.5, 1.5).
void RandomGenerator::ScaleFactor(float value) {
    val += value;
    _scale = eng::Vector3(1, 1, 1) * val;
    ShowLabel();
}

void RandomGenerator::Restart() { eng::Scenes::Load(0); }

eng::Routine RandomGenerator::Creator() {
    const float x = eng::Random::Range(_minMaxX.x, _minMaxX.y);
    const float z = eng::Random::Range(_minMaxZ.x, _minMaxZ.y);
    const eng::Vector3 spawn(x, 1, z);
    PoolManager* pm = PoolManager::Instance();
    Soldier* popped = pm ? pm->Soldiers().Pop() : nullptr;
    if (!popped || _infos.empty() || _configs.empty()) {
        // The test scene must fill both lists; say so instead of drawing from nothing.
        if (_infos.empty() || _configs.empty()) eng::Log::Error("RandomGenerator: _infos and _configs must not be empty");
        // The soldier was popped before the lists were checked, so it goes back rather than being
        // lost to the pool.
        if (popped && pm) pm->Soldiers().Push(popped);
        co_return;
    }
    // The upper bound is exclusive: three infos give index 0, 1 or 2. Info and config are drawn
    // separately, so any pairing can come up.
    SoldierInfo* info = _infos[static_cast<std::size_t>(eng::Random::Range(0, static_cast<int>(_infos.size())))].Get();
    SoldierTypeConfig* config = _configs[static_cast<std::size_t>(eng::Random::Range(0, static_cast<int>(_configs.size())))].Get();
    const eng::Quaternion rotation = eng::Random::Rotation();
    popped->Setup(spawn, rotation, _scale, info, config, pm->DeadParticules());
    popped->Owner().SetActive(true);
    // The soldier may be destroyed during the wait, so a handle is kept across it and tested
    // afterwards; the raw pointer could dangle.
    eng::Ref<Soldier> soldier(popped);
    co_await eng::WaitForSeconds(0.2f);
    if (soldier) soldier->SetCanTargeted(true);
}
