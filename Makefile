# Two commands set everything up: `make run` and `make test`.
# Both install the Debian packages that are missing (as root), configure and build.
SANITIZE ?= 0
ifeq ($(SANITIZE),1)
BUILD ?= build-asan
CMAKE_FLAGS += -DTOVRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
BUILD ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif
JOBS ?= $(shell nproc)

PACKAGES = cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite \
           libgl-dev libsqlite3-dev sqlite3 zlib1g-dev \
           zip unzip python3 xvfb xauth libqt6svg6
PACKAGES += qtkeychain-qt6-dev  # the website password in the desktop keyring
PACKAGES += libxslt1-dev        # the printed report
PACKAGES += openbox xdotool     # the first-start window test under a window manager
PACKAGES += mdbtools-dev libqt6sql6-odbc  # Access and ODBC sources to import from
PACKAGES += libicu-dev                # sort keys of the locale's text order

.PHONY: all deps build run test bench fuzz clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  if [ "$$(id -u)" != 0 ]; then echo "Run as root (or install these packages): $$missing" >&2; exit 1; fi; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  apt-get update -qq && apt-get install -y -qq --no-install-recommends $$missing; \
	fi

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/tovra

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	bash bench/run_all.sh $(BUILD)

# Fuzz targets (tests/fuzz/fuzz_*.cpp) with clang's libFuzzer, in build-fuzz/,
# each run for FUZZ_SECONDS; not part of `make test`.
FUZZ_SECONDS ?= 180
fuzz: deps
	bash tests/fuzz/setup.sh
	cmake -S . -B build-fuzz -DTOVRA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	bash tests/fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-fuzz
