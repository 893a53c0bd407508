-- Project-exchange database for SQLite. Names are unquoted so they match in any letter case; each
-- unique id has an index of its own (for the max queries) and with ProjectID a key (for the lookups).

CREATE TABLE Project_Information (
  ProjectID INTEGER,
  ProjectName VARCHAR(255),
  StartDate DATETIME,
  FinishDate DATETIME,
  Subject VARCHAR(255),
  Version INTEGER,
  DurationEnteredIn INTEGER,
  PRIMARY KEY (ProjectID)
);

CREATE TABLE Task_Information (
  ProjectID INTEGER,
  TaskID INTEGER,
  TaskUniqueID INTEGER,
  Name VARCHAR(255),
  StartDate DATETIME,
  BaselineStart DATETIME,
  FinishDate DATETIME,
  BaselineFinish DATETIME,
  ActualStart DATETIME,
  ActualFinish DATETIME,
  Created DATETIME,
  Cost DOUBLE,
  ActualCost DOUBLE,
  Duration INTEGER,
  OutlineLevel INTEGER,
  PercentComplete SMALLINT,
  DurationDisplayUnits SMALLINT,
  Notes VARCHAR(255),
  Priority VARCHAR(255),
  PRIMARY KEY (ProjectID, TaskUniqueID)
);
CREATE INDEX Task_Information_taskuniqueid ON Task_Information (TaskUniqueID);

CREATE TABLE Resource_Information (
  ProjectID INTEGER,
  ResourceID INTEGER,
  ResourceUniqueID INTEGER,
  Name VARCHAR(255),
  AvailableFrom DATETIME,
  AvailableTo DATETIME,
  Notes VARCHAR(255),
  StandardRate DOUBLE,
  OvertimeRate DOUBLE,
  PRIMARY KEY (ProjectID, ResourceUniqueID)
);
CREATE INDEX Resource_Information_resourceuniqueid ON Resource_Information (ResourceUniqueID);

CREATE TABLE Assignment_Information (
  ProjectID INTEGER,
  TaskUniqueID INTEGER,
  ResourceUniqueID INTEGER,
  AssignmentUniqueID INTEGER,
  StartDate DATETIME,
  FinishDate DATETIME,
  BaselineStart DATETIME,
  BaselineFinish DATETIME,
  ActualFinish DATETIME,
  ActualStart DATETIME,
  Confirmed SMALLINT,
  Flag1 DOUBLE DEFAULT 0,
  PRIMARY KEY (ProjectID, AssignmentUniqueID)
);
CREATE INDEX Assignment_Information_assignmentuniqueid ON Assignment_Information (AssignmentUniqueID);

CREATE TABLE Task_Dependencies (
  ProjectID INTEGER,
  PredecessorTaskUniqueID INTEGER,
  DependencyUniqueID INTEGER,
  LinkLag INTEGER,
  SuccessorTaskUniqueID INTEGER,
  LinkType SMALLINT,
  PRIMARY KEY (ProjectID, DependencyUniqueID)
);
CREATE INDEX Task_Dependencies_dependencyuniqueid ON Task_Dependencies (DependencyUniqueID);

CREATE TABLE Calendars (
  CalendarUniqueID INTEGER,
  ProjectID INTEGER,
  CalendarName VARCHAR(255),
  IsBaseCalendar INTEGER,
  PRIMARY KEY (ProjectID, CalendarUniqueID)
);
CREATE INDEX Calendars_calendaruniqueid ON Calendars (CalendarUniqueID);

CREATE TABLE Calendar_Working_Times (
  ProjectID INTEGER,
  UniqueID INTEGER,
  CalendarUniqueID INTEGER,
  FromTime1 DATETIME,
  ToTime1 DATETIME,
  FromTime2 DATETIME,
  ToTime2 DATETIME,
  FromTime3 DATETIME,
  ToTime3 DATETIME,
  Working SMALLINT,
  DayofWeek SMALLINT,
  PRIMARY KEY (ProjectID, UniqueID)
);
CREATE INDEX Calendar_Working_Times_uniqueid ON Calendar_Working_Times (UniqueID);
CREATE INDEX Calendar_Working_Times_cal ON Calendar_Working_Times (ProjectID, CalendarUniqueID);

CREATE TABLE Calendar_Exceptions (
  ProjectID INTEGER,
  UniqueID INTEGER,
  CalendarUniqueID INTEGER,
  FromDate DATETIME,
  ToDate DATETIME,
  Working SMALLINT,
  PRIMARY KEY (ProjectID, UniqueID)
);
CREATE INDEX Calendar_Exceptions_uniqueid ON Calendar_Exceptions (UniqueID);

CREATE TABLE Task_Percent_Complete (
  ProjectID INTEGER,
  UniqueID INTEGER,
  TaskUniqueID INTEGER,
  PercentCompleted INTEGER,
  PRIMARY KEY (ProjectID, UniqueID)
);
CREATE INDEX Task_Percent_Complete_uniqueid ON Task_Percent_Complete (UniqueID);
