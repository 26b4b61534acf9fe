// The built-in modem: a 3G data card with its SIM or UIM and the network,
// modelled in memory and kept in a state file between runs.
#pragma once

#include <memory>
#include <string>

#include "Clock.h"
#include "EventBus.h"
#include "ModemBackend.h"
#include "Settings.h"

namespace hostapi {

std::unique_ptr<IModemBackend> MakeVirtualModem(Clock& clock, EventBus& bus, const Settings& settings,
                                                const std::string& statePath);

}  // namespace hostapi
