<?xmËl v 00mlion="1.ÿÿÿÿÿÿÿÿ0" encoding="Uææææææææææææææ"0.0" encoding="UTF-8"?>
<Pre>æææææ 00æææææææTF-8"?>iï»¿on="0.0" encoding=si/on="1.0"°encoding="UTB-8"?>
<Preset name="Fuzzï»¿ product_name="Moravï»¿e vers<?xmlPMingLiU version="1.ÿÿÿÿÿÿÿÿ0" encoding="Uææææææææææææææ"0.0" encoding="UTF-8"?version="2.0" en000>
<Pre>æææææ 00æææææææTF-8"?>iï»¿on="0.0" encoding=si/on="1.0"°encoding="UTB-8"?>
<Preset name="Fuzzï»¿ product_name="Moravï»¿el" state=³zz 01 02"ÿÿÿÿÿÿÿÿ8"?>
<Pre>
