# The two commands a newcomer needs: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?=

.PHONY: all deps build build-asan test test-asan run bench fuzz samples clean

all: build

deps:
	@bash scripts/install-deps

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTRAXELO_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-asan:
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAXELO_WERROR=ON \
	  -DTRAXELO_SANITIZE=ON -DTRAXELO_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

test: deps build build-asan
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

run: deps build
	$(BUILD)/bin/traxelo samples/*.krx

bench: build
	$(BUILD)/bin/traxelo-bench

# Regenerates the synthetic sample replays from our own writer.
samples: build
	$(BUILD)/bin/traxelo-make-samples samples

# Coverage-guided fuzzing with libFuzzer (clang), ASan and UBSan. FUZZ_TARGET picks the target:
# reader (the decoder, seeds in fuzz/corpus), load (file bytes to a redraw, fuzz/corpus-load) or
# readme (the about box's text, fuzz/corpus-readme).
FUZZ_TARGET ?= reader
FUZZ_SEEDS_reader = fuzz/corpus
FUZZ_SEEDS_load = fuzz/corpus-load
FUZZ_SEEDS_readme = fuzz/corpus-readme

fuzz: deps
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTRAXELO_FUZZ=ON -DTRAXELO_GUI=OFF -DTRAXELO_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target traxelo-fuzz-$(FUZZ_TARGET)
	mkdir -p build-fuzz/corpus-$(FUZZ_TARGET)
	build-fuzz/bin/traxelo-fuzz-$(FUZZ_TARGET) -max_total_time=$${FUZZ_SECONDS:-180} -max_len=12000 \
	  build-fuzz/corpus-$(FUZZ_TARGET) $(FUZZ_SEEDS_$(FUZZ_TARGET))

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
