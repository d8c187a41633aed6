// filled in by the engine
