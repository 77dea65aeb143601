# The two commands of the README. Both install what is missing first.
.PHONY: run test bench deps build clean

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

run: deps
	tools/run-demo.sh

test: deps
	tools/run-tests.sh

bench: deps
	cmake --preset bench
	cmake --build --preset bench
	build/bench/bench/vantrel_bench
	cmake --build --preset bench --target run-startup-bench

clean:
	rm -rf build
