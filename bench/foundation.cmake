# foundation benchmarks
