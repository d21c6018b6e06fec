# Shared by scripts/test and scripts/run: installs the Debian packages that
# are missing (scripts/packages.sh), then configures and builds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
BUILD="${PLUME_BUILD_DIR:-$ROOT/build}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
