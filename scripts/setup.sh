# Shared by scripts/test and scripts/run: installs the Debian packages that
# are missing (scripts/packages.sh), then configures and builds.
#
# PLUME_DEBUG_INFO (full, lines or none) sets the build's debug information
# when given (CMakeLists.txt); the developer's build keeps full debug
# information, CI (.ci/run) builds without. Sets PLUME_CONFIGURE_SECONDS and
# PLUME_BUILD_SECONDS.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
BUILD="${PLUME_BUILD_DIR:-$ROOT/build}"

started=$(date +%s)
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${PLUME_DEBUG_INFO:+-DPLUME_DEBUG_INFO="$PLUME_DEBUG_INFO"} >/dev/null
configured=$(date +%s)
cmake --build "$BUILD" -j "$(nproc)"
built=$(date +%s)
PLUME_CONFIGURE_SECONDS=$((configured - started))
PLUME_BUILD_SECONDS=$((built - configured))
