# The README's commands. `make run` builds and starts the program;
# `make test` builds and runs every test, also under ASan+UBSan.
JOBS ?= $(shell nproc)

.PHONY: run test bench deps build format tidy

deps:
	@scripts/install-deps

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target gambitry

run: build
	./build/release/src/gambitry $(ARGS)

test:
	@scripts/install-deps --test
	scripts/run-tests

bench: deps
	@scripts/install-deps --test
	scripts/run-bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

tidy:
	@scripts/install-deps --test
	scripts/run-tidy
