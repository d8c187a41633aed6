// filled in by the zoom routine
