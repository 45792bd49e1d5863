-- The RBF model that training made from y = 3 + sin(x1) + 0.5 x2^2 (samples/rbf_trained.pmml),
-- imported and applied to held-out points; their mean squared error stays within
-- (1.5 x the test records' RMSE)^2. Generated, with the expected values, by apply_rbf_trained.py.
CREATE TABLE models (name VARCHAR(20), model BLOB);
INSERT INTO models VALUES ('trained', DM_impRegModel('<?xml version="1.0" encoding="UTF-8" ?>
<PMML version="2.1">
 <Header copyright="Copyright (c) Velmora">
  <Application name="Velmora Mining" version="8.1"/>
 </Header>
 <DataDictionary numberOfFields="3">
  <DataField name="x1" displayName="x1" optype="continuous"/>
  <DataField name="x2" displayName="x2" optype="continuous"/>
  <DataField name="y" displayName="y" optype="continuous"/>
 </DataDictionary>
 <RBFModel modelName="smooth" meanPredictedValue="3.35960147254157" hasConstantRegions="0">
  <MiningSchema>
   <MiningField name="x1" lowValue="-2" highValue="1.98757771869722"/>
   <MiningField name="x2" lowValue="-1.45649403654864" highValue="1.49177428451944"/>
   <MiningField name="y" usageType="predicted" lowValue="2.00136717220009" highValue="4.9543619947253"/>
  </MiningSchema>
  <ModelStats>
   <UnivariateStats field="x1">
    <Counts totalFreq="120" invalidFreq="0" missingFreq="0"/>
    <NumericInfo minimum="-2" maximum="1.98757751993946" mean="-0.0345928883665441" standardDeviation="1.16477371448745"/>
    <ContStats totalValuesSum="-4.15114660398529" totalSquaresSum="161.590639060411">
     <Interval closure="openOpen" rightMargin="-2"/>
     <Interval closure="closedOpen" leftMargin="-2" rightMargin="-1.60124222813028"/>
     <Interval closure="closedOpen" leftMargin="-1.60124222813028" rightMargin="-1.20248445626056"/>
     <Interval closure="closedOpen" leftMargin="-1.20248445626056" rightMargin="-0.803726684390835"/>
     <Interval closure="closedOpen" leftMargin="-0.803726684390835" rightMargin="-0.404968912521114"/>
     <Interval closure="closedOpen" leftMargin="-0.404968912521114" rightMargin="-0.00621114065139194"/>
     <Interval closure="closedOpen" leftMargin="-0.00621114065139183" rightMargin="0.39254663121833"/>
     <Interval closure="closedOpen" leftMargin="0.392546631218329" rightMargin="0.791304403088051"/>
     <Interval closure="closedOpen" leftMargin="0.791304403088051" rightMargin="1.19006217495777"/>
     <Interval closure="closedOpen" leftMargin="1.19006217495777" rightMargin="1.58881994682749"/>
     <Interval closure="closedOpen" leftMargin="1.58881994682749" rightMargin="1.98757771869722"/>
     <Interval closure="closedOpen" leftMargin="1.98757771869722"/>
     <Array n="12" type="int"> 0 14 12 11 11 13 12 12 12 11 12 0</Array>
     <Array n="12" type="real"> 0 -25.2541416304263 -16.5327820804305 -11.0513292653855 -6.67822701032708 -2.67054949542506 2.50284601460775 7.02139319956282 11.6375078095872 15.3155617496427 21.5585741046086 0</Array>
     <Array n="12" type="real"> 0 45.7737634127831 22.9366691503715 11.2181167667355 4.20549174428581 0.731659649869833 0.673623777082816 4.23483760645293 11.4576438728241 21.4754309938173 38.8834020861881 0</Array>
    </ContStats>
   </UnivariateStats>
   <UnivariateStats field="x2">
    <Counts totalFreq="120" invalidFreq="0" missingFreq="0"/>
    <NumericInfo minimum="-1.45649403654864" maximum="1.49177413534203" mean="0.0186142824235106" standardDeviation="0.871456956740517"/>
    <ContStats totalValuesSum="2.23371389082128" totalSquaresSum="90.4146090479388">
     <Interval closure="openOpen" rightMargin="-1.45649403654864"/>
     <Interval closure="closedOpen" leftMargin="-1.45649403654864" rightMargin="-1.16166720444183"/>
     <Interval closure="closedOpen" leftMargin="-1.16166720444183" rightMargin="-0.866840372335024"/>
     <Interval closure="closedOpen" leftMargin="-0.866840372335025" rightMargin="-0.572013540228216"/>
     <Interval closure="closedOpen" leftMargin="-0.572013540228216" rightMargin="-0.277186708121408"/>
     <Interval closure="closedOpen" leftMargin="-0.277186708121408" rightMargin="0.0176401239853998"/>
     <Interval closure="closedOpen" leftMargin="0.0176401239853998" rightMargin="0.312466956092208"/>
     <Interval closure="closedOpen" leftMargin="0.312466956092208" rightMargin="0.607293788199016"/>
     <Interval closure="closedOpen" leftMargin="0.607293788199016" rightMargin="0.902120620305824"/>
     <Interval closure="closedOpen" leftMargin="0.902120620305824" rightMargin="1.19694745241263"/>
     <Interval closure="closedOpen" leftMargin="1.19694745241263" rightMargin="1.49177428451944"/>
     <Interval closure="closedOpen" leftMargin="1.49177428451944"/>
     <Array n="12" type="int"> 0 13 11 13 12 11 10 14 11 12 13 0</Array>
     <Array n="12" type="real"> 0 -17.2350711135201 -11.0937277031764 -9.34394434112071 -5.14610944511863 -1.38095754346857 1.64999617366448 6.38960392956335 8.13376108229286 12.655839020935 17.60432383077 0</Array>
     <Array n="12" type="real"> 0 22.9407897125621 11.2803198899236 6.80782700094468 2.29533613611389 0.267414364629069 0.317418480837521 3.02881200734253 6.08408183189978 13.4420276894193 23.9505819342663 0</Array>
    </ContStats>
   </UnivariateStats>
   <UnivariateStats field="y">
    <Counts totalFreq="120" invalidFreq="0" missingFreq="0"/>
    <NumericInfo minimum="2.00136717220009" maximum="4.95436149928915" mean="3.35960147254157" standardDeviation="0.848661509465499"/>
    <ContStats totalValuesSum="403.152176704988" totalSquaresSum="1440.13758307656">
     <Interval closure="openOpen" rightMargin="2.00136717220009"/>
     <Interval closure="closedOpen" leftMargin="2.00136717220009" rightMargin="2.29666665445261"/>
     <Interval closure="closedOpen" leftMargin="2.29666665445261" rightMargin="2.59196613670513"/>
     <Interval closure="closedOpen" leftMargin="2.59196613670513" rightMargin="2.88726561895766"/>
     <Interval closure="closedOpen" leftMargin="2.88726561895766" rightMargin="3.18256510121018"/>
     <Interval closure="closedOpen" leftMargin="3.18256510121018" rightMargin="3.4778645834627"/>
     <Interval closure="closedOpen" leftMargin="3.4778645834627" rightMargin="3.77316406571522"/>
     <Interval closure="closedOpen" leftMargin="3.77316406571522" rightMargin="4.06846354796774"/>
     <Interval closure="closedOpen" leftMargin="4.06846354796774" rightMargin="4.36376303022026"/>
     <Interval closure="closedOpen" leftMargin="4.36376303022026" rightMargin="4.65906251247278"/>
     <Interval closure="closedOpen" leftMargin="4.65906251247278" rightMargin="4.9543619947253"/>
     <Interval closure="closedOpen" leftMargin="4.9543619947253"/>
     <Array n="12" type="int"> 0 18 12 11 13 12 8 18 13 8 7 0</Array>
     <Array n="12" type="real"> 0 38.6076408298849 29.4238791247712 30.2950890950687 39.3375444426591 40.401431900503 28.938734926279 71.1209092996867 54.781702327627 36.3083880709534 33.9368566875556 0</Array>
     <Array n="12" type="real"> 0 82.9273223309332 72.2108389188748 83.4905053569241 119.15986155702 136.119635831775 104.720761466567 281.133532541344 230.925089930206 164.867131414149 164.582903728768 0</Array>
    </ContStats>
   </UnivariateStats>
  </ModelStats>
  <Region name="4" parentName="2" position="1" type="LEAF" weight="7.8021464196749" isConstant="0">
   <Centers>
    <Array n="2" type="real"> 1.20971531427955 0.20015594449431</Array>
   </Centers>
   <Variances>
    <Array n="2" type="real"> 0.331872670797626 0.763517549099943</Array>
   </Variances>
   <CoVariances>
    <Array n="2" type="real"> 0 0</Array>
   </CoVariances>
   <Partition name="4" size="29">
    <PartitionFieldStats field="x1">
     <Counts totalFreq="29" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="0.885438199983184" maximum="1.98757751993946" mean="1.48572731065745" standardDeviation="0.318465134785431"/>
     <Array n="12" type="int"> 0 0 0 0 0 0 0 0 6 11 12 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 0 0 0 6.21195615481463 15.3155617496427 21.5585741046086 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 0 0 0 6.49511170543275 21.4754309938173 38.8834020861881 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="x2">
     <Counts totalFreq="29" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-1.36818228198007" maximum="1.45519420888277" mean="0.220607130312106" standardDeviation="0.8831109375175"/>
     <Array n="12" type="int"> 0 2 3 2 2 3 3 2 3 5 4 0</Array>
     <Array n="12" type="real"> 0 -2.69978463750088 -2.91363798693023 -1.39026022062222 -0.81753364359232 -0.376624784582349 0.683116270240635 0.954977570938453 2.18181644257474 5.38744392734615 5.38809384117908 0</Array>
     <Array n="12" type="real"> 0 3.64508758995275 2.86394025914523 0.96708078603215 0.33484967471255 0.0773694292043425 0.158225461595356 0.458667262537284 1.58945051173603 5.86259260228667 7.29087207815442 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="y">
     <Counts totalFreq="29" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="3.89506917889769" maximum="4.95436149928915" mean="4.34929020502167" standardDeviation="0.335374724107145"/>
     <Array n="12" type="int"> 0 0 0 0 0 0 0 8 9 7 5 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 0 0 31.9185813328199 37.8998658061708 31.8202542110721 24.4907145955656 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 0 0 127.367033488287 159.664681164108 144.723785869937 119.967266571053 0</Array>
    </PartitionFieldStats>
   </Partition>
  </Region>
  <Region name="5" parentName="2" position="2" type="LEAF" weight="7.04790085286993" isConstant="0">
   <Centers>
    <Array n="2" type="real"> 0.786985606515104 0.110941841429627</Array>
   </Centers>
   <Variances>
    <Array n="2" type="real"> 0.331872670797626 0.763517549099943</Array>
   </Variances>
   <CoVariances>
    <Array n="2" type="real"> 0 0</Array>
   </CoVariances>
   <Partition name="5" size="29">
    <PartitionFieldStats field="x1">
     <Counts totalFreq="29" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-0.0588337100159748" maximum="1.04330560994032" mean="0.510973610137204" standardDeviation="0.28659838721793"/>
     <Array n="12" type="int"> 0 0 0 0 0 1 10 12 6 0 0 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 -0.0588337100159748 2.43012354965948 7.02139319956282 5.4255516547726 0 0 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 0.00346140543424382 0.670777493729991 4.23483760645293 4.96253216739133 0 0 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="x2">
     <Counts totalFreq="29" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-1.35303038033001" maximum="1.49177413534203" mean="0.0904906556118315" standardDeviation="0.875014959247626"/>
     <Array n="12" type="int"> 0 2 3 3 3 2 2 6 2 2 4 0</Array>
     <Array n="12" type="real"> 0 -2.64805280939156 -3.05995769276726 -2.2374477536817 -1.33290218318667 -0.287663116180813 0.138743755012019 2.87120883597452 1.48484809834995 2.0209947489206 5.67445712969404 0</Array>
     <Array n="12" type="real"> 0 3.50777430186844 3.14711024715845 1.70170413549137 0.616511498553352 0.0420440797153108 0.0102939602872997 1.42458467697018 1.10506311962626 2.0428789330922 8.07773626047534 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="y">
     <Counts totalFreq="29" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="3.1390573748453" maximum="4.74352766695944" mean="3.84349838245855" standardDeviation="0.411237931437769"/>
     <Array n="12" type="int"> 0 0 0 0 1 6 6 9 4 1 2 0</Array>
     <Array n="12" type="real"> 0 0 0 0 3.1390573748453 20.3886389361285 21.7281394235057 35.3895048834911 16.8818365214561 4.48813385988127 9.44614209199 0</Array>
     <Array n="12" type="real"> 0 0 0 0 9.85368120257067 69.3124198697805 78.7228087496619 139.228879187935 71.2604087660974 20.1433455442127 44.6156371577152 0</Array>
    </PartitionFieldStats>
   </Partition>
  </Region>
  <Region name="2" parentName="1" position="1" type="BRANCH" weight="-12.408043249961" isConstant="0">
   <Centers>
    <Array n="2" type="real"> 0.998350460397326 0.155548892961969</Array>
   </Centers>
   <Variances>
    <Array n="2" type="real"> 0.331872670797626 0.763517549099943</Array>
   </Variances>
   <CoVariances>
    <Array n="2" type="real"> 0.158877356790838 0.0335299379793775</Array>
   </CoVariances>
   <Partition name="2" size="58">
    <PartitionFieldStats field="x1">
     <Counts totalFreq="58" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-0.0588337100159748" maximum="1.98757751993946" mean="0.998350460397326" standardDeviation="0.576083909511129"/>
     <Array n="12" type="int"> 0 0 0 0 0 1 10 12 12 11 12 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 -0.0588337100159748 2.43012354965948 7.02139319956282 11.6375078095872 15.3155617496427 21.5585741046086 0</Array>
     <Array n="12" type="real"> 0 0 0 0 0 0.00346140543424382 0.670777493729991 4.23483760645293 11.4576438728241 21.4754309938173 38.8834020861881 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="x2">
     <Counts totalFreq="58" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-1.36818228198007" maximum="1.49177413534203" mean="0.155548892961969" standardDeviation="0.87379491249374"/>
     <Array n="12" type="int"> 0 4 6 5 5 5 5 8 5 7 8 0</Array>
     <Array n="12" type="real"> 0 -5.34783744689243 -5.9735956796975 -3.62770797430392 -2.15043582677899 -0.664287900763162 0.821860025252654 3.82618640691297 3.66666454092469 7.40843867626674 11.0625509708731 0</Array>
     <Array n="12" type="real"> 0 7.15286189182119 6.01105050630368 2.66878492152352 0.951361173265902 0.119413508919653 0.168519421882656 1.88325193950747 2.69451363136229 7.90547153537887 15.3686083386298 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="y">
     <Counts totalFreq="58" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="3.1390573748453" maximum="4.95436149928915" mean="4.09639429374011" standardDeviation="0.45100409232474"/>
     <Array n="12" type="int"> 0 0 0 0 1 6 6 17 13 8 7 0</Array>
     <Array n="12" type="real"> 0 0 0 0 3.1390573748453 20.3886389361285 21.7281394235057 67.308086216311 54.781702327627 36.3083880709534 33.9368566875556 0</Array>
     <Array n="12" type="real"> 0 0 0 0 9.85368120257067 69.3124198697805 78.7228087496619 266.595912676222 230.925089930206 164.867131414149 164.582903728768 0</Array>
    </PartitionFieldStats>
   </Partition>
  </Region>
  <Region name="6" parentName="3" position="1" type="LEAF" weight="-2.71431147677126" isConstant="0">
   <Centers>
    <Array n="2" type="real"> -0.758203826391487 -0.156211257963918</Array>
   </Centers>
   <Variances>
    <Array n="2" type="real"> 0.373017858266062 0.733566704435974</Array>
   </Variances>
   <CoVariances>
    <Array n="2" type="real"> 0 0</Array>
   </CoVariances>
   <Partition name="6" size="31">
    <PartitionFieldStats field="x1">
     <Counts totalFreq="31" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-1.05572809000084" maximum="0.0464112299554245" mean="-0.485089891967626" standardDeviation="0.331312996576696"/>
     <Array n="12" type="int"> 0 0 0 7 10 12 2 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 0 0 -6.6007595802203 -5.89803375031531 -2.61171578540908 0.0727224649482778 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 0 0 6.25989260387653 3.59679022131801 0.728198244435589 0.00284628335282444 0 0 0 0 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="x2">
     <Counts totalFreq="31" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-1.45649403654864" maximum="1.29372260139566" mean="-0.199728113783697" standardDeviation="0.87274554888083"/>
     <Array n="12" type="int"> 0 6 2 5 3 2 3 3 3 1 3 0</Array>
     <Array n="12" type="real"> 0 -7.8709985752561 -2.04502242906153 -3.618832195813 -1.1562786740495 -0.354546845940185 0.403029104884846 1.27099474892059 2.30670812360262 1.10194719060846 3.77142802480921 0</Array>
     <Array n="12" type="real"> 0 10.3770348981685 2.09117315774417 2.66812403389206 0.471656677337157 0.0784496649730297 0.0558648776872119 0.587053801257473 1.79963067581471 1.21428761088987 4.74389929747829 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="y">
     <Counts totalFreq="31" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="2.2484007040142" maximum="3.81282308337569" mean="2.94716233192837" standardDeviation="0.414296359725461"/>
     <Array n="12" type="int"> 0 2 6 6 8 6 2 1 0 0 0 0</Array>
     <Array n="12" type="real"> 0 4.53553924885895 14.9339801171729 16.6519999154823 24.2043014577418 20.0127929643746 7.2105955027733 3.81282308337569 0 0 0 0</Array>
     <Array n="12" type="real"> 0 10.2863084491261 37.2007229752872 46.2414203154228 73.3367440594564 66.8072159619945 25.9979527169053 14.5376198651225 0 0 0 0</Array>
    </PartitionFieldStats>
   </Partition>
  </Region>
  <Region name="7" parentName="3" position="2" type="LEAF" weight="-4.83134717309557" isConstant="0">
   <Centers>
    <Array n="2" type="real"> -1.24358563512562 -0.062760416261014</Array>
   </Centers>
   <Variances>
    <Array n="2" type="real"> 0.373017858266062 0.733566704435974</Array>
   </Variances>
   <CoVariances>
    <Array n="2" type="real"> 0 0</Array>
   </CoVariances>
   <Partition name="7" size="31">
    <PartitionFieldStats field="x1">
     <Counts totalFreq="31" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-2" maximum="-0.780193260011771" mean="-1.51669956954948" standardDeviation="0.3144123161584"/>
     <Array n="12" type="int"> 0 14 12 4 1 0 0 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 -25.2541416304263 -16.5327820804305 -4.45056968516522 -0.780193260011771 0 0 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 45.7737634127831 22.9366691503715 4.95822416285892 0.608701522967795 0 0 0 0 0 0 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="x2">
     <Counts totalFreq="31" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-1.44134213489859" maximum="1.40346238077345" mean="-0.0192435604412353" standardDeviation="0.844435072122764"/>
     <Array n="12" type="int"> 0 3 3 3 4 4 2 3 3 4 2 0</Array>
     <Array n="12" type="real"> 0 -4.01623509137159 -3.07510959441733 -2.0974041710038 -1.83939494429014 -0.36212279676522 0.425107043526978 1.2924227737298 2.16038841776555 4.14545315405981 2.77034483508765 0</Array>
     <Array n="12" type="real"> 0 5.41089292257246 3.17809622587578 1.47091804552909 0.872318285510827 0.0695511907363858 0.0930341812676539 0.558506266577592 1.58993752472278 4.32226854315058 3.83807429815829 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="y">
     <Counts totalFreq="31" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="2.00136717220009" maximum="3.05051741545439" mean="2.39352501220266" standardDeviation="0.330243831971489"/>
     <Array n="12" type="int"> 0 16 6 5 4 0 0 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 34.072101581026 14.4898990075982 13.6430891795864 11.994185610072 0 0 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 72.6410138818071 35.0101159435875 37.2490850415013 35.9694362949931 0 0 0 0 0 0 0</Array>
    </PartitionFieldStats>
   </Partition>
  </Region>
  <Region name="3" parentName="1" position="2" type="BRANCH" weight="6.30153329233235" isConstant="0">
   <Centers>
    <Array n="2" type="real"> -1.00089473075855 -0.109485837112466</Array>
   </Centers>
   <Variances>
    <Array n="2" type="real"> 0.373017858266062 0.733566704435974</Array>
   </Variances>
   <CoVariances>
    <Array n="2" type="real"> 0.187959351907276 -0.0361879232505162</Array>
   </CoVariances>
   <Partition name="3" size="62">
    <PartitionFieldStats field="x1">
     <Counts totalFreq="62" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-2" maximum="0.0464112299554245" mean="-1.00089473075855" standardDeviation="0.610751879461751"/>
     <Array n="12" type="int"> 0 14 12 11 11 12 2 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 -25.2541416304263 -16.5327820804305 -11.0513292653855 -6.67822701032708 -2.61171578540908 0.0727224649482778 0 0 0 0 0</Array>
     <Array n="12" type="real"> 0 45.7737634127831 22.9366691503715 11.2181167667355 4.20549174428581 0.728198244435589 0.00284628335282444 0 0 0 0 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="x2">
     <Counts totalFreq="62" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-1.45649403654864" maximum="1.40346238077345" mean="-0.109485837112466" standardDeviation="0.856485087106585"/>
     <Array n="12" type="int"> 0 9 5 8 7 6 5 6 6 5 5 0</Array>
     <Array n="12" type="real"> 0 -11.8872336666277 -5.12013202347886 -5.7162363668168 -2.99567361833963 -0.716669642705405 0.828136148411824 2.56341752265038 4.46709654136817 5.24740034466827 6.54177285989685 0</Array>
     <Array n="12" type="real"> 0 15.7879278207409 5.26926938361995 4.13904207942116 1.34397496284798 0.148000855709416 0.148899058954866 1.14556006783506 3.38956820053749 5.53655615404045 8.58197359563657 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="y">
     <Counts totalFreq="62" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="2.00136717220009" maximum="3.81282308337569" mean="2.67034367206552" standardDeviation="0.464688247952612"/>
     <Array n="12" type="int"> 0 18 12 11 12 6 2 1 0 0 0 0</Array>
     <Array n="12" type="real"> 0 38.6076408298849 29.4238791247712 30.2950890950687 36.1984870678138 20.0127929643746 7.2105955027733 3.81282308337569 0 0 0 0</Array>
     <Array n="12" type="real"> 0 82.9273223309332 72.2108389188748 83.4905053569241 109.30618035445 66.8072159619945 25.9979527169053 14.5376198651225 0 0 0 0</Array>
    </PartitionFieldStats>
   </Partition>
  </Region>
  <Region name="1" parentName="0" position="0" type="BRANCH" weight="-0.816657666824732" isConstant="0">
   <Centers>
    <Array n="2" type="real"> -0.0151915775334207 -0.00381537401684726</Array>
   </Centers>
   <Variances>
    <Array n="2" type="real"> 1.34764413662868 0.754300419247203</Array>
   </Variances>
   <CoVariances>
    <Array n="2" type="real"> 0.883004112857749 0.0637343535829212</Array>
   </CoVariances>
   <Partition name="1" size="160">
    <PartitionFieldStats field="x1">
     <Counts totalFreq="160" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-2" maximum="1.98757751993946" mean="-0.0151915775334207" standardDeviation="1.16088075900528"/>
     <Array n="12" type="int"> 0 17 16 16 15 17 15 16 16 16 16 0</Array>
     <Array n="12" type="real"> 0 -30.6953944555461 -22.2232585005465 -15.8888899605415 -9.15510793048518 -3.4817989555882 3.0678044295182 9.33091677944679 15.7179077894376 22.149843754512 28.7473246444455 0</Array>
     <Array n="12" type="real"> 0 55.6677115281974 31.0928160399774 15.9610050820437 5.77176372852852 0.956957489155429 0.804887127065135 5.63184793994221 15.6794803066757 30.879402717678 51.8664712091688 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="x2">
     <Counts totalFreq="160" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="-1.49307396300791" maximum="1.49177413534203" mean="-0.00381537401684726" standardDeviation="0.868504703065679"/>
     <Array n="12" type="int"> 1 17 16 16 16 16 14 17 15 16 16 0</Array>
     <Array n="12" type="real"> -1.49307396300791 -22.3545532231661 -16.2655915547646 -11.5296602666931 -6.82403278192167 -1.90520186155382 2.32358675158127 7.82207028597105 11.2497769848298 16.7709883716947 21.5952314143348 0</Array>
     <Array n="12" type="real"> 2.22926985901215 29.5247190045355 16.6619773822215 8.41587630203489 3.03818764713586 0.342108456569851 0.469844377476995 3.72839656007914 8.54312563234271 17.707296258411 29.2752943131079 0</Array>
    </PartitionFieldStats>
    <PartitionFieldStats field="y">
     <Counts totalFreq="160" invalidFreq="0" missingFreq="0"/>
     <NumericInfo minimum="2.00136717220009" maximum="4.96945373282603" mean="3.36703163407253" standardDeviation="0.846137748124319"/>
     <Array n="12" type="int"> 0 22 17 16 17 14 12 23 19 11 8 1</Array>
     <Array n="12" type="real"> 0 47.1295741510869 41.5313934366201 43.9688955456155 51.4405031286937 46.8271464043249 43.6526974755939 90.5812055056675 79.9480716870026 49.8302369440397 38.8458834401347 4.96945373282603</Array>
     <Array n="12" type="real"> 0 101.121013039857 101.561827231162 120.931633567752 155.808453967037 156.765507283912 158.87740339007 356.912245505913 336.565152014098 225.820075305762 188.681447386305 24.6954704026986</Array>
    </PartitionFieldStats>
   </Partition>
  </Region>
 </RBFModel>
</PMML>'));
CREATE TABLE points (id INTEGER, rec VARCHAR(200), y DOUBLE PRECISION);
INSERT INTO points VALUES (1000, '<row><column name="x1">-1.8640450004204467</column><column name="x2">-0.10931288071503786</column></row>', 2.0486647978413925);
INSERT INTO points VALUES (1001, '<row><column name="x1">0.6080909545789837</column><column name="x2">1.1333278064042815</column></row>', 4.213517630245822);
INSERT INTO points VALUES (1002, '<row><column name="x1">-0.9197730904211312</column><column name="x2">-0.6240315064765696</column></row>', 2.3992435273787276);
INSERT INTO points VALUES (1003, '<row><column name="x1">1.5523628645782992</column><column name="x2">0.6186091806427498</column></row>', 4.191168767733838);
INSERT INTO points VALUES (1004, '<row><column name="x1">0.02449881957772959</column><column name="x2">-1.1387501322379308</column></row>', 3.6728723008206483);
INSERT INTO points VALUES (1005, '<row><column name="x1">-1.5033652254223853</column><column name="x2">0.10389055488138865</column></row>', 2.007669239094095);
INSERT INTO points VALUES (1006, '<row><column name="x1">0.9687707295770451</column><column name="x2">1.346531242000708</column></row>', 4.730763377116979);
INSERT INTO points VALUES (1007, '<row><column name="x1">-0.5590933154235245</column><column name="x2">-0.41082807088014306</column></row>', 2.553972065364852);
INSERT INTO points VALUES (1008, '<row><column name="x1">1.9130426395763607</column><column name="x2">0.8318126162391764</column></row>', 4.28795928557631);
INSERT INTO points VALUES (1009, '<row><column name="x1">0.38517859457579107</column><column name="x2">-0.9255466966415042</column></row>', 3.8040429957621273);
INSERT INTO points VALUES (1010, '<row><column name="x1">-1.1426854504247785</column><column name="x2">0.31709399047781517</column></row>', 2.140522651661214);
INSERT INTO points VALUES (1011, '<row><column name="x1">1.3294505045751066</column><column name="x2">-1.4402653224028654</column></row>', 5.008199289268643);
SELECT p.id, CAST(CAST(ROUND(DM_getPredValue(DM_applyRegModel(m.model, p.rec)) * 1000) AS INTEGER) AS VARCHAR(20))
FROM points p, models m WHERE m.name = 'trained' ORDER BY p.id;
SELECT CASE WHEN AVG((DM_getPredValue(DM_applyRegModel(m.model, p.rec)) - p.y) * (DM_getPredValue(DM_applyRegModel(m.model, p.rec)) - p.y)) < 0.43287980911526897
            THEN 'within' ELSE 'outside' END
FROM points p, models m WHERE m.name = 'trained';
