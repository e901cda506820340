#!/usr/bin/env bash
# Installs the Debian packages korfit builds with, if any is missing.
set -euo pipefail

packages=(cmake ninja-build g++ gcc binutils pkgconf libeigen3-dev libgtest-dev libgmock-dev libbenchmark-dev python3
          pybind11-dev python3-dev python3-numpy python3-pytest libcgal-dev librsvg2-bin python3-pil
          python3-skbuild python3-setuptools python3-build python3-venv python3-pip python3-wheel mypy
          python3-distributed python3-dask python3-pandas
          ${KORFIT_EXTRA_PACKAGES:-})
# `setup.sh fuzz`: clang with libFuzzer and its sanitizer runtimes (scripts/fuzz.sh).
if [ "${1:-}" = "fuzz" ]; then
    packages+=(clang libclang-rt-14-dev)
fi
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
        sudo="sudo"
    else
        echo "missing packages (${missing[*]}) and not root: install them and retry" >&2
        exit 1
    fi
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
