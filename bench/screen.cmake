# screen benchmarks
