// settings-window
