#pragma once
// The installed publisher and mediation SDKs. Main thread only.
//
// By default these are the local stand-ins (Tarsier with its simulated ad network,
// LocalMediation), made on first use: ad settings from the "AdNetworkSettings" data
// asset, then the text given to SetAdOptions ("fill=0.8,latency=0.3"). Their notices
// come from their own threads in window runs, and follow the frames (SdkSubsystem) in
// headless runs, so those repeat exactly ("clock=thread" or "clock=manual" overrides).
// Tests install their own with Install.
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/sdk/publisher.h"

namespace sdk {

class Tarsier;
class LocalMediation;

PublisherSdk& Publisher();
MediationSdk& Mediation();
// Replaces both (a null one falls back to the default stand-in on next use).
void Install(std::unique_ptr<PublisherSdk> publisher, std::unique_ptr<MediationSdk> mediation);
// Stops the stand-ins' threads and forgets both.
void Shutdown();
// Options for the default ad network, applied when it is made. False (and one error
// line) when the text does not parse; the earlier options stay.
bool SetAdOptions(const std::string& options);
// The installed SDKs when they are the stand-ins, else none.
Tarsier* InstalledTarsier();
LocalMediation* InstalledMediation();
// Once a frame on the main thread: moves manual schedules on by `dt` and writes the
// stand-ins' queued log lines.
void Pump(double dt);
// Registers the "AdNetworkSettings" asset type.
void RegisterTypes();

// Calls Pump with the unscaled frame time in the frame's animation step, and draws the
// stand-in's banner strip and ad card in the render step, after the UI and before the
// renderer.
class SdkSubsystem final : public eng::Subsystem {
public:
    eng::FrameOrder Order() const override { return eng::FrameOrder::Sdk; }
    void OnFrame() override;
    void OnRender() override;
};

}  // namespace sdk
