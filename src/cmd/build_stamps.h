#pragma once

namespace zorvan::cmd {

// Fixed when the program is built (see cmake/build_stamps.cmake).
extern const char* const VersionLabel;
extern const char* const Commit;
extern const char* const BuildID;
extern const char* const BuildTime;

}  // namespace zorvan::cmd
