# SPDX-License-Identifier: GPL-3.0-or-later
# The README's commands. `make run` builds and starts the program;
# `make test` builds and runs every test, also under ASan+UBSan;
# `make package` builds the Debian package.
JOBS ?= $(shell nproc)
# Where `make run` starts the program, so its games, comment folders and
# screenshots stay out of the sources.
RUN_DIR ?= build/run

.PHONY: run test bench deps build package format tidy

deps:
	@scripts/install-deps

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target gambitry gambitry-pgn

run: build
	@mkdir -p "$(RUN_DIR)"
	@echo "Starting gambitry in $(abspath $(RUN_DIR)) (its games, comments and screenshots go there)"
	@cd "$(RUN_DIR)" && "$(CURDIR)/build/release/src/gambitry" $(ARGS)

test:
	@scripts/install-deps --test
	scripts/run-tests

bench: deps
	@scripts/install-deps --test
	scripts/run-bench

package:
	@scripts/install-deps --package
	cmake --preset package >/dev/null
	cmake --build --preset package -j $(JOBS) --target package
	@echo "Package: $$(ls -t build/package/gambitry_*.deb | head -n 1)"

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

tidy:
	@scripts/install-deps --test
	scripts/run-tidy
