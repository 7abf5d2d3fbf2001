# Developer targets. A newcomer needs only the README's two commands (scripts/run, scripts/test),
# which work without make; these call the same scripts.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?=

.PHONY: all deps build build-asan test run bench fuzz samples package install screenshots icons clean

all: build

deps:
	@bash scripts/setup all

build:
	@bash scripts/configure $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTRAXELO_WERROR=ON $(CMAKE_FLAGS)
	@cmake --build $(BUILD) -j $(JOBS)

build-asan:
	@bash scripts/configure $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAXELO_WERROR=ON \
	  -DTRAXELO_SANITIZE=ON -DTRAXELO_BENCH=OFF $(CMAKE_FLAGS)
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

test:
	@bash scripts/test

run:
	@bash scripts/run

bench:
	@bash scripts/setup bench
	@bash scripts/configure $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTRAXELO_WERROR=ON -DTRAXELO_BENCH=ON
	@cmake --build $(BUILD) -j $(JOBS) --target traxelo-bench
	$(BUILD)/bin/traxelo-bench

# Regenerates the synthetic sample replays from our own writer.
samples:
	@bash scripts/configure $(BUILD)
	@cmake --build $(BUILD) -j $(JOBS) --target traxelo-make-samples
	$(BUILD)/bin/traxelo-make-samples samples

# build/traxelo_VERSION_ARCH.deb, with dependencies from the libraries the programs link.
package:
	@bash scripts/setup package
	@bash scripts/configure $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTRAXELO_WERROR=ON
	@cmake --build $(BUILD) -j $(JOBS) --target traxelo traxelo-cli
	@cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/*.deb

# Installs under PREFIX (default /usr/local).
PREFIX ?= /usr/local
install:
	@bash scripts/configure $(BUILD)
	@cmake --build $(BUILD) -j $(JOBS) --target traxelo traxelo-cli
	cmake --install $(BUILD) --prefix $(PREFIX)

# docs/*.png from the real window under Xvfb and from traxelo-cli render.
screenshots:
	@bash scripts/setup screenshots
	@bash scripts/screenshots

# data/icons/*.png from data/icons/traxelo.svg (needs librsvg2-bin and optipng).
icons:
	@bash scripts/make-icons

# Coverage-guided fuzzing with libFuzzer (clang), ASan and UBSan. FUZZ_TARGET picks the target:
# reader (the decoder, seeds in fuzz/corpus), load (file bytes to a redraw, fuzz/corpus-load),
# readme (the about box's text, fuzz/corpus-readme), options (traxelo-cli's command line,
# fuzz/corpus-options) or align (two runs' alignment, warp and delta redraw, fuzz/corpus-align).
FUZZ_TARGET ?= reader
FUZZ_SEEDS_reader = fuzz/corpus
FUZZ_SEEDS_load = fuzz/corpus-load
FUZZ_SEEDS_readme = fuzz/corpus-readme
FUZZ_SEEDS_options = fuzz/corpus-options
FUZZ_SEEDS_align = fuzz/corpus-align

fuzz:
	@bash scripts/setup fuzz
	@bash scripts/configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DTRAXELO_FUZZ=ON -DTRAXELO_GUI=OFF -DTRAXELO_BENCH=OFF \
	  -DTRAXELO_TESTS=OFF
	@cmake --build build-fuzz -j $(JOBS) --target traxelo-fuzz-$(FUZZ_TARGET)
	mkdir -p build-fuzz/corpus-$(FUZZ_TARGET)
	build-fuzz/bin/traxelo-fuzz-$(FUZZ_TARGET) -max_total_time=$${FUZZ_SECONDS:-180} -max_len=12000 \
	  build-fuzz/corpus-$(FUZZ_TARGET) $(FUZZ_SEEDS_$(FUZZ_TARGET))

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
