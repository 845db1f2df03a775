# store benchmarks
