-- The demo's entry chunk (filled in once the script host binds the shell).
print("Main")
