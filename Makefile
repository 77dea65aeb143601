# The two commands of the README. Both install what is missing first.
.PHONY: run test bench deps build package clean

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

run: deps
	tools/run-demo.sh

test: deps
	tools/run-tests.sh

bench:
	@tools/install-deps.sh --bench
	cmake --preset bench
	cmake --build --preset bench
	build/bench/bench/vantrel_bench
	cmake --build --preset bench --target run-startup-bench
	cmake --build --preset bench --target run-live-bench

# The Debian package of the product build, in build/package/: make package CMAKE_ARGS="-DVANTREL_ORG_LABEL=..."
package: deps
	tools/build-package.sh build/package $(CMAKE_ARGS)

# Never across a file system: a Debian root of tools/test-in-debian.sh whose run was killed still holds the
# host's /dev, until its next run unmounts it.
clean:
	rm -rf --one-file-system build
