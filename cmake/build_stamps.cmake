# Writes the build stamps source file. Run at build time, when a stamped input
# changed (see the root CMakeLists.txt), with SOURCE_DIR, OUTPUT and
# VERSION_LABEL set.
find_package(Git QUIET)
set(commit "unknown")
set(dirty "")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE head RESULT_VARIABLE head_status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(head_status EQUAL 0 AND head)
    set(commit ${head})
    execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(changes)
      set(dirty "-dirty")
    endif()
  endif()
endif()

# string(TIMESTAMP) honours SOURCE_DATE_EPOCH, so a build can be reproduced.
string(TIMESTAMP build_time "%Y-%m-%dT%H:%M:%SZ" UTC)
string(SUBSTRING "${commit}" 0 12 short_commit)
set(build_id "${VERSION_LABEL}-${short_commit}${dirty}")

set(content "// Generated at build time; do not edit.
#include \"cmd/build_stamps.h\"

namespace zorvan::cmd {
const char* const VersionLabel = \"${VERSION_LABEL}\";
const char* const Commit = \"${commit}${dirty}\";
const char* const BuildID = \"${build_id}\";
const char* const BuildTime = \"${build_time}\";
}  // namespace zorvan::cmd
")

# Runs only when a stamped input changed; the file is still left alone (and
# nothing recompiled) when only the time would differ.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
endif()
if(NOT EXISTS ${OUTPUT} OR NOT previous MATCHES "Commit = \"${commit}${dirty}\";" OR
   NOT previous MATCHES "VersionLabel = \"${VERSION_LABEL}\";")
  file(WRITE ${OUTPUT} "${content}")
endif()
