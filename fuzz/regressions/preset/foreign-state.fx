<?xml version="1.0" encoding="UTF-8"?>
<Preset name="Fuzzed" product_name="Moravel" id="3" state="4f 74 68 65 72 00 00 00"/>
