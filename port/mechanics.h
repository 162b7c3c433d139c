#pragma once

// The tracker's mechanics as the engine counts them. The simulated tracker
// takes its defaults from here but keeps settings of its own, so that it can
// be built otherwise and show what a mismatch does.
namespace mechanics {

// The panel's angle in degrees at the home end, where the backward end switch
// closes: where a reset leaves motoraci, and where the program starts.
inline constexpr double kHomeAngle = 24.0;

// The degrees of one motor step, in single precision as the engine counts
// them (adimaci); the reed line changes level every half step.
inline constexpr float kStepAngle = 0.17625F;

} // namespace mechanics
