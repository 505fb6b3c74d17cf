# Two entry points do all set-up on a fresh machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DQV_WERROR=ON
endif

.PHONY: all deps configure build run test bench load fuzz fuzz-run shots sim clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

run: build
	@bash scripts/run.sh $(BUILD)

# Every screen and pop-up as a PNG in $(BUILD)/shots/, with index.html.
shots: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quorvix quorvix-devserver
	@bash scripts/shots/run.sh $(BUILD)

# Balance statistics of bot matches, for example SIM_ARGS="--players 10 --matches 1000000".
sim: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quorvix-sim
	@$(BUILD)/quorvix-sim $(SIM_ARGS)

# Every benchmark program, then one table of the headline figures beside their
# goals. BENCH_ARGS goes to each program, e.g.
# BENCH_ARGS="--benchmark_repetitions=3 --benchmark_min_time=0.2" (the median is shown).
bench: build
	@mkdir -p $(BUILD)/bench-results
	@for b in $(BUILD)/bench_*; do \
		$$b $(BENCH_ARGS) --benchmark_out=$(BUILD)/bench-results/$$(basename $$b).json \
			--benchmark_out_format=json || exit 1; \
	done
	@perl bench/summary.pl $(BUILD)/bench-results/*.json

# The development server under 500 loopback clients in 50 rooms (bench/load/).
LOAD_ARGS ?= --clients 500 --rooms 50
load: build
	@$(BUILD)/quorvix-load --server-bin $(BUILD)/quorvix-devserver $(LOAD_ARGS)

fuzz: deps
	@cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DQV_FUZZ=ON -DQV_BUILD_BENCH=OFF \
		-DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $$(cd fuzz && ls *.cpp | grep -v replay_main | sed 's/\.cpp$$//;s/^/fuzz_/')

# Each target for SECONDS (default 600), or the ones named in TARGETS, FUZZ_JOBS at
# a time; what they find is merged into fuzz/corpus/<target>/.
fuzz-run: fuzz
	@FUZZ_SECONDS=$(or $(SECONDS),600) TARGETS="$(TARGETS)" JOBS=$(or $(FUZZ_JOBS),4) bash scripts/fuzz-run.sh

clean:
	rm -rf $(BUILD)
