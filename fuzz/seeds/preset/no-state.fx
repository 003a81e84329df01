<?xml version="1.0" encoding="UTF-8"?>
<Preset name="Seed" product_name="Moravel"/>
