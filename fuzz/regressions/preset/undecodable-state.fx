<?xml version="1.0" encoding="UTF-8"?>
<Preset name="Fuzzed" product_name="Moravel" state="zz 01 02"/>
