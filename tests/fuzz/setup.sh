#!/bin/bash
# Makes sure clang and its libFuzzer runtime are there (installing them as
# root when missing): libFuzzer is only a recommendation of Debian's clang.
set -e
install() {
  if [ "$(id -u)" != 0 ]; then echo "Run as root (or install: $*)" >&2; exit 1; fi
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$@"
}
command -v clang++ >/dev/null 2>&1 || install clang
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  install "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
fi
