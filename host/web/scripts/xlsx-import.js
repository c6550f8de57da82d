// xlsx-import
