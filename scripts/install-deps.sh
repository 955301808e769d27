#!/usr/bin/env bash
# Installs everything the launcher and its tests need on Debian 12 (as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends \
  g++ cmake make pkg-config git ca-certificates clang-format \
  libgtest-dev libgmock-dev \
  libssl-dev libcurl4-openssl-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev libdeflate-dev libbrotli-dev \
  libarchive-dev libcpp-httplib-dev nlohmann-json3-dev \
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev \
  nodejs openjdk-17-jdk-headless \
  xvfb xauth dbus-x11 openbox xcompmgr xdotool x11-utils x11-xserver-utils \
  webkit2gtk-driver python3 python3-selenium chromium \
  p7zip-full unzip libarchive-tools wrk procps \
  python3-pil python3-numpy
# npm: keep one that is already there (it may be newer than Debian's).
if ! command -v npm >/dev/null 2>&1; then
  apt-get install -y -q --no-install-recommends npm
fi
