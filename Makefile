# Entry points for people and CI. Everything real lives in CMake; this file only
# makes sure the machine has what the build needs and picks the right preset.

DEBIAN_PACKAGES := cmake ninja-build g++ clang libclang-rt-14-dev pkg-config \
	libgtest-dev libgmock-dev libbenchmark-dev \
	libsdl2-dev libpng-dev libsqlite3-dev libsodium-dev libfreetype-dev \
	xfonts-base fonts-dejavu-core lrzsz python3-minimal
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)
SHELL := /bin/bash

.PHONY: all deps build run test asan test-asan fuzz bench clean

all: build

deps:
	@missing=""; \
	for p in $(DEBIAN_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

# A client in a window (headless with a demonstration script when there is no
# display) against a matchmaker started for it; run/ keeps the installation.
# TOUR=1 plays a player's whole evening in the window, slowly enough to watch,
# in a fresh run/tour/.
run: build
	PARLOMEX_TOUR=$(TOUR) client/run.sh

test: build
	ctest --preset default

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

test-asan: asan
	ctest --preset asan

# Builds every libFuzzer target and runs each for FUZZ_SECONDS on its committed corpus.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	fuzz/run build/fuzz/fuzzers $(FUZZ_SECONDS)

# Runs every benchmark; fails when one of them failed (the envelope soak, when an envelope
# went astray), after running the rest.
bench: build
	@status=0; for b in build/default/benchmarks/*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; "$$b" || status=1; \
	done; exit $$status

clean:
	rm -rf build
