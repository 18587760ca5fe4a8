# Shared by the scripts in this folder: package installation and the build.
# shellcheck shell=bash

VEYRA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages needed to build, test and run the client and its stand-ins.
VEYRA_PACKAGES=(
    g++ cmake ninja-build ccache mold pkg-config
    qt6-base-dev qt6-declarative-dev qt6-httpserver-dev qt6-websockets-dev qt6-5compat-dev
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
    qml6-module-qtquick-window qml6-module-qtquick-shapes qml6-module-qtquick-templates
    qml6-module-qtqml-workerscript qml6-module-qtqml-models qml6-module-qtcore
    qml6-module-qt5compat-graphicaleffects qml6-module-qttest
    qcoro-qt6-dev nlohmann-json3-dev libsodium-dev strace
    fonts-wqy-microhei fonts-noto-color-emoji xvfb xauth
    dpkg-dev libcap2-bin desktop-file-utils appstream trayer xdotool
    iproute2 util-linux systemd file dbus-daemon nftables
)

# veyra_install_packages [package...]
# Installs the packages named (by default VEYRA_PACKAGES) that are missing.
# With VEYRA_INSTALL_ONLY=1 the calling script ends here, after its install
# step: scripts/fresh-check proves every script's install step that way.
veyra_install_packages() {
    local wanted=("$@")
    [ ${#wanted[@]} -eq 0 ] && wanted=("${VEYRA_PACKAGES[@]}")
    _veyra_install "${wanted[@]}"
    if [ "${VEYRA_INSTALL_ONLY:-}" = 1 ]; then
        echo "== install step of $(basename "$0") done"
        exit 0
    fi
}

_veyra_install() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# ccache hits across checkouts: CI builds a fresh clone in another folder on
# the machine that just built the same code, so paths are made relative to the
# checkout and the working directory is left out of the hash.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$VEYRA_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"

# veyra_forget_moved_build <build-dir>
# A build folder configured at another path (.ci/run builds the checkout at a
# fixed path) is configured afresh; ccache still has its objects.
veyra_forget_moved_build() {
    local dir="$1"
    [ -f "$dir/CMakeCache.txt" ] || return 0
    if ! grep -qxF "CMAKE_CACHEFILE_DIR:INTERNAL=$(cd "$dir" && pwd)" "$dir/CMakeCache.txt"; then
        echo "== $dir was configured at another path: configuring it afresh"
        rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
}

# The development tree's options: scripts/test builds and tests it, and
# scripts/package links the release client from its objects (the same options,
# so neither configure makes the other rebuild).
VEYRA_TREE_OPTIONS=(
    -DVEYRA_BUILD_TESTS=ON -DVEYRA_BUILD_TOOLS=ON -DVEYRA_DEV_OVERRIDES=ON
    -DVEYRA_SANITIZE="${VEYRA_SANITIZE:-OFF}" -DVEYRA_BUILD_BENCH="${VEYRA_BUILD_BENCH:-ON}"
    -DVEYRA_UNITY_BUILD="${VEYRA_UNITY_BUILD:-OFF}"
)

# veyra_build <build-dir> [extra cmake arguments...]
# Builds everything, or only the targets named in VEYRA_TARGETS (space-separated).
veyra_build() {
    local dir="$1"
    shift
    # Line tables only (-g1): enough for backtraces and sanitizer reports, and
    # about a third faster to compile than full debug information.
    local debug_info=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
    [ -n "${VEYRA_LINE_TABLES_ONLY:-}" ] && debug_info+=(-DCMAKE_CXX_FLAGS_DEBUG="-g1")
    veyra_forget_moved_build "$dir"
    cmake -S "$VEYRA_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${VEYRA_BUILD_TYPE:-RelWithDebInfo}" "${debug_info[@]}" "$@"
    local targets=()
    for target in ${VEYRA_TARGETS:-}; do targets+=(--target "$target"); done
    cmake --build "$dir" -j "${VEYRA_JOBS:-$(nproc)}" "${targets[@]}"
}

# veyra_phase <label> <command...>: runs the command and prints how long it took.
veyra_phase() {
    local label="$1"
    shift
    local start=$SECONDS status=0
    "$@" || status=$?
    echo "== phase '$label' took $((SECONDS - start)) s (exit $status)"
    return "$status"
}
