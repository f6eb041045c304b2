#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the clock need,
# skipping those already present. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
    # Build.
    g++ cmake ninja-build qt6-base-dev qt6-qpa-plugins libx11-dev libxss-dev
    libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
    # A virtual display, keys and the X tools that the end-to-end runs use.
    xvfb xdotool x11-xserver-utils x11-utils
    # Keyboard layouts for the virtual display, and keys pressed in whatever layout
    # group is locked (xdotool locks group 0 around each key it presses by key code).
    x11-xkb-utils libxtst-dev
    # The characters of a key symbol, for keys read in the layout group that the clock holds.
    libxkbcommon-dev
    # A private session bus for the desktop-activity tests, and dbus-launch, with which
    # the bus library would start a bus daemon for a display that has none.
    dbus-daemon dbus-x11
    # A real screen locker that takes idle inhibitions over the session bus, a real
    # window manager and a real compositing manager.
    xscreensaver openbox xcompmgr
    # A font with Japanese characters, so that the quit question is legible.
    fonts-vlgothic
    # A real Wayland compositor with XWayland, for the Wayland-session tests and the keyboard
    # test whose compositor resets the layout group, and the toolkit's Wayland plugin, which
    # a user's machine may have and which must not take the clock off X11.
    weston xwayland qt6-wayland
    procps
    # Zone files, which the time-zone test binds over /etc/localtime in a namespace of its own.
    tzdata
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
