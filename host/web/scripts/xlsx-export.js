// xlsx-export
